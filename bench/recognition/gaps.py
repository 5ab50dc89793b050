#!/usr/bin/python3
"""Visible gaps of a recognised text against its ground truth.

    gaps.py TRUTH.txt RECOGNISED.txt   → prints: gaps-found gaps-in-truth invented cjk-neighbours

A gap is a run of spaces between two characters of a line of the truth; it
is found when the recognised text has a space at the same place (the
non-space characters of both aligned with difflib; places where they differ
do not count). "invented" counts spaces the recognised text puts between two
characters that the truth keeps together where one of them at least is a CJK
character, out of all such neighbours.
"""
import difflib
import sys


def is_cjk(c):
    o = ord(c)
    return 0x2E80 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or 0xFF00 <= o <= 0xFFEF or 0xAC00 <= o <= 0xD7AF


def places(text):
    """Characters without spaces, and after which of them a line has a gap."""
    chars, gaps = [], set()
    for line in text.splitlines():
        line = line.strip()
        for i, c in enumerate(line):
            if c.isspace():
                if chars and i > 0 and not line[i - 1].isspace():
                    gaps.add(len(chars) - 1)
                continue
            chars.append(c)
        if chars:
            chars.append("\n")
    return chars, gaps


def main():
    truth, truth_gaps = places(open(sys.argv[1], encoding="utf-8").read())
    read, read_gaps = places(open(sys.argv[2], encoding="utf-8", errors="replace").read())
    found = total = invented = neighbours = 0
    matcher = difflib.SequenceMatcher(None, truth, read, autojunk=False)
    for block in matcher.get_matching_blocks():
        for k in range(block.size - 1):
            t, r = block.a + k, block.b + k
            if truth[t] == "\n" or truth[t + 1] == "\n":
                continue
            if t in truth_gaps:
                total += 1
                found += r in read_gaps
            elif is_cjk(truth[t]) or is_cjk(truth[t + 1]):
                neighbours += 1
                invented += r in read_gaps
    print(found, total, invented, neighbours)


if __name__ == "__main__":
    main()
