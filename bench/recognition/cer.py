#!/usr/bin/python3
"""Character error rate of a recognised text against its ground truth.

    cer.py TRUTH.txt RECOGNISED.txt   → prints errors, reference length, CER

White space is left out on both sides (the engines differ in where they put
blanks between Chinese characters, and line breaks carry no characters);
typographic quotes (guillemets included) and dashes count as their plain
forms, and so do full-width ASCII forms (the result block travels with them
folded, all but the full-width comma). Box-drawing characters (U+2500-U+257F) are left out as well: the table
text layout frames cells with them, and the ground truth holds only the
cells' text.
"""
import sys

PLAIN = str.maketrans({"\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"',
                       "\u00ab": '"', "\u00bb": '"', "\u2039": "'", "\u203a": "'",
                       "\u2014": "-", "\u2013": "-", "\u00a0": " "})


BOX_DRAWING = {c: None for c in range(0x2500, 0x2580)}


FULL_WIDTH = {c: c - 0xFEE0 for c in range(0xFF01, 0xFF5F)}


def normalise(text):
    return "".join(text.translate(PLAIN).translate(BOX_DRAWING).translate(FULL_WIDTH).split())


def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def main():
    truth = normalise(open(sys.argv[1], encoding="utf-8", errors="replace").read())
    seen = normalise(open(sys.argv[2], encoding="utf-8", errors="replace").read())
    errors = distance(truth, seen)
    print(errors, len(truth), "%.4f" % (errors / max(len(truth), 1)))


if __name__ == "__main__":
    main()
