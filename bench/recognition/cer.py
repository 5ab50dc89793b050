#!/usr/bin/python3
"""Character error rate of a recognised text against its ground truth.

    cer.py TRUTH.txt RECOGNISED.txt   → prints errors, reference length, CER

White space is left out on both sides (the engines differ in where they put
blanks between Chinese characters, and line breaks carry no characters);
typographic quotes and dashes count as their plain forms.
"""
import sys

PLAIN = str.maketrans({"\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"',
                       "\u2014": "-", "\u2013": "-", "\u00a0": " "})


def normalise(text):
    return "".join(text.translate(PLAIN).split())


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
