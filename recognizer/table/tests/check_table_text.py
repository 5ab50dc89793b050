#!/usr/bin/python3
"""Checks a recognised text against framed_table.json: the table must come
out as a box-drawn grid whose text rows hold each cell's text in its own
cell, in the order of the table, with the text before and after it kept.

    /usr/bin/python3 check_table_text.py framed_table.json RESULT.txt [TRACE SIM]

RESULT.txt may be UTF-8, UTF-16 (with its byte-order mark) or GBK. Spaces
inside recognised texts are ignored. With the recognizer's side files (its
GBK text file as RESULT.txt, the rewritten trace file and the candidate
file), every character record must also point at its own character in the
text. Exit code 0 when everything is found.
"""
import json
import struct
import sys

BOXES = set("┌┐└┘├┤┬┴┼─│")


def read_text(path):
    data = open(path, "rb").read()
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16")
    for encoding in ("utf-8-sig", "gbk"):
        try:
            return data.decode(encoding)
        except UnicodeDecodeError:
            pass
    return data.decode("utf-8", "replace")


def check_trace(text_path, trace_path, sim_path):
    """Character records: column at 4, line at 8, character number at 28; the
    candidate file holds the character's code (lead byte first) at 16 * number."""
    text = open(text_path, "rb").read().split(b"\r\n")
    trace = open(trace_path, "rb").read()
    sim = open(sim_path, "rb").read()
    failures, checked = [], 0
    for at in range(4, len(trace) - 35, 36):
        kind, = struct.unpack_from("<H", trace, at)
        if kind != 3:
            continue
        column, line = struct.unpack_from("<ii", trace, at + 4)
        number, = struct.unpack_from("<H", trace, at + 28)
        code = sim[16 * number: 16 * number + 2]
        code = code[:1] if code[1:] == b"\0" else code
        checked += 1
        if not (0 <= line < len(text)) or text[line][column: column + len(code)] != code:
            failures.append("character %d at line %d column %d is not in the text there" % (number, line, column))
    if not checked:
        failures.append("no character records in the trace")
    print("trace: %d character records checked" % checked)
    return failures


def main():
    expected = json.load(open(sys.argv[1], encoding="utf-8"))
    lines = read_text(sys.argv[2]).replace("\r\n", "\n").split("\n")
    failures = []
    grid = [i for i, line in enumerate(lines) if line.strip() and set(line.strip()) & BOXES]
    if not grid:
        print("no box-drawn grid in the text")
        return 1
    if not lines[grid[0]].lstrip().startswith("┌") or not lines[grid[-1]].lstrip().startswith("└"):
        failures.append("the grid does not start with ┌ and end with └")
    # Text rows of the grid: the cells between the vertical bars.
    rows = []
    for i in grid:
        line = lines[i].strip()
        if line.startswith("│") and line.endswith("│"):
            cells = ["".join(c.split()) for c in line[1:-1].split("│")]
            if any(cells):
                rows.append(cells)
    want = [["".join(t.split()) for t in row] for row in expected["rows"]]
    if len(rows) != len(want):
        failures.append("%d text rows in the grid, expected %d: %r" % (len(rows), len(want), rows))
    for got, wanted in zip(rows, want):
        if got != wanted:
            failures.append("row %r, expected %r" % (got, wanted))
    before = "".join(" ".join(lines[: grid[0]]).split())
    after = "".join(" ".join(lines[grid[-1] + 1:]).split())
    if "".join(expected["before"].split()) not in before:
        failures.append("text before the table: %r" % before)
    if "".join(expected["after"].split()) not in after:
        failures.append("text after the table: %r" % after)
    if len(sys.argv) > 4:
        failures += check_trace(sys.argv[2], sys.argv[3], sys.argv[4])
    for f in failures:
        print(f)
    print("table text: %s" % ("ok" if not failures else "FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
