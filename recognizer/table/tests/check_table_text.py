#!/usr/bin/python3
"""Checks a recognised text against the ground truth of a table picture.

    /usr/bin/python3 check_table_text.py [--expect grid|lines|text] [--cells-only] TRUTH.json RESULT.txt [TRACE SIM]

TRUTH.json holds "rows" (the cell texts row by row; a cell spanning columns
once, the later rows of a cell spanning rows as ""), and optionally "before"
and "after" (the text above and below the table) and "others" (more text on
the page). The checker reads the box-drawn grid of RESULT.txt back into rows
and cells and says what came out:

    grid   a grid whose every row and cell holds its own text, nothing lost
    lines  no grid, but every text of the truth is there (as plain lines)
    text   every text is there, but not as a right grid
    lost   some text of the truth is missing

--expect grid (the default) passes on "grid" only; --expect lines on "lines"
only (the table could not become a grid and came out as ordinary lines);
--expect text on anything but "lost". The text around the table (before,
after, others) must be there as well, unless --cells-only is given: then it
is only reported. RESULT.txt may be UTF-8, UTF-16 (with
its byte-order mark) or GBK. Blanks are ignored, and full-width forms count
as their plain forms. With the recognizer's side files (its GBK text file as
RESULT.txt, the rewritten trace file and the candidate file), every
character record must also point at its own character in the text (the
files' layout is read from the driver's recognizer/driver/trace_record.h).
Exit code 0 when the result is what was expected, 2 on wrong arguments.
"""
import json
import os
import re
import struct
import sys
import unicodedata

BOXES = set("┌┐└┘├┤┬┴┼─│")

# The driver's description of its side files, the one place their layout is written down.
TRACE_RECORD_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "driver", "trace_record.h")
# What check_trace needs of it.
TRACE_FIELDS = ("kHeaderSize", "kRecordSize", "kRecordType", "kCharacterRecord", "kCharacterColumn",
                "kCharacterLine", "kCharacterNumber", "kCandidateRecordSize")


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


def plain(text):
    """Without blanks, full-width forms as plain ones (the frame is kept)."""
    return "".join(unicodedata.normalize("NFKC", c) if c not in BOXES else c for c in "".join(text.split()))


def trace_layout(path=TRACE_RECORD_H):
    """The constants ("kName = number") of the driver's trace_record.h; a
    ValueError names any check_trace needs that is missing or defined twice."""
    found = {}
    for name, value in re.findall(r"\b(k[A-Za-z]+) = (\d+)\b", open(path, encoding="utf-8").read()):
        if found.setdefault(name, int(value)) != int(value):
            raise ValueError("%s defines %s twice" % (path, name))
    missing = [name for name in TRACE_FIELDS if name not in found]
    if missing:
        raise ValueError("%s does not define %s" % (path, ", ".join(missing)))
    return found


def check_trace(text_path, trace_path, sim_path, layout=None):
    """Every character record must point at its own character: its column and
    line place its bytes in the text, and its character number names the
    candidate record that holds its code (lead byte first)."""
    k = layout or trace_layout()
    text = open(text_path, "rb").read().split(b"\r\n")
    trace = open(trace_path, "rb").read()
    sim = open(sim_path, "rb").read()
    failures, checked = [], 0
    size, candidate = k["kRecordSize"], k["kCandidateRecordSize"]
    for at in range(k["kHeaderSize"], len(trace) - size + 1, size):
        kind, = struct.unpack_from("<H", trace, at + k["kRecordType"])
        if kind != k["kCharacterRecord"]:
            continue
        column, = struct.unpack_from("<i", trace, at + k["kCharacterColumn"])
        line, = struct.unpack_from("<i", trace, at + k["kCharacterLine"])
        number, = struct.unpack_from("<H", trace, at + k["kCharacterNumber"])
        code = sim[candidate * number: candidate * number + 2]
        checked += 1
        if len(code) < 2:
            failures.append("character %d has no candidate record" % number)
            continue
        code = code[:1] if code[1:] == b"\0" else code
        if not (0 <= line < len(text) and 0 <= column) or text[line][column: column + len(code)] != code:
            failures.append("character %d at line %d column %d is not in the text there" % (number, line, column))
    if not checked:
        failures.append("no character records in the trace")
    print("trace: %d character records checked" % checked)
    return failures


def grid_rows(lines):
    """Index of the grid's first and last line and its text rows as cell
    lists, or None when the text holds no box-drawn grid."""
    grid = [i for i, line in enumerate(lines) if line.strip() and set(line.strip()) & BOXES]
    if not grid:
        return None
    rows = []
    for i in grid:
        line = lines[i].strip()
        # A text row has no frame but its bars; a rule between the rows of
        # some cells can still start and end with the bars of cells beside.
        if line.startswith("│") and line.endswith("│") and not set(line) & (BOXES - {"│"}):
            cells = [plain(c) for c in line[1:-1].split("│")]
            if any(cells):
                rows.append(cells)
    return grid[0], grid[-1], rows


def missing_texts(texts, output):
    """The texts not found in the output; each found text uses up its place,
    so one "12" in the output cannot stand for two cells. Longer texts are
    looked for first."""
    rest = "".join(c for c in plain(output) if c not in BOXES)
    missing = []
    for text in sorted((plain(t) for t in texts if plain(t)), key=len, reverse=True):
        at = rest.find(text)
        if at < 0:
            missing.append(text)
        else:
            rest = rest[:at] + "\0" + rest[at + len(text):]
    return missing


def judge(expected, text):
    """(outcome of the table's cells, findings, findings about the text around
    the table)."""
    lines = text.replace("\r\n", "\n").split("\n")
    want = [[plain(t) for t in row] for row in expected["rows"]]
    cells = [t for row in expected["rows"] for t in row]
    around = [expected.get("before", ""), expected.get("after", "")] + list(expected.get("others", []))
    findings = ["lost: %r" % t for t in missing_texts(cells, text)]
    around_findings = ["text around the table lost: %r" % t for t in missing_texts(around, text)]
    found = grid_rows(lines)
    if found is None:
        return ("lost" if findings else "lines"), findings + ["no box-drawn grid in the text"], around_findings
    first, last, rows = found
    wrong = []
    if not lines[first].lstrip().startswith("┌") or not lines[last].lstrip().startswith("└"):
        wrong.append("the grid does not start with ┌ and end with └")
    if len(rows) != len(want):
        wrong.append("%d text rows in the grid, expected %d: %r" % (len(rows), len(want), rows))
    for got, wanted in zip(rows, want):
        if got != wanted:
            wrong.append("row %r, expected %r" % (got, wanted))
    before = plain(" ".join(lines[:first]))
    after = plain(" ".join(lines[last + 1:]))
    if plain(expected.get("before", "")) not in before:
        around_findings.append("text before the table: %r" % before)
    if plain(expected.get("after", "")) not in after:
        around_findings.append("text after the table: %r" % after)
    if findings:
        return "lost", findings + wrong, around_findings
    return ("text" if wrong else "grid"), wrong, around_findings


def main(argv):
    expect, cells_only = "grid", False
    while len(argv) > 1 and argv[1].startswith("--"):
        if argv[1] == "--expect" and len(argv) > 2:
            expect = argv[2]
            argv = argv[:1] + argv[3:]
        elif argv[1] == "--cells-only":
            cells_only = True
            argv = argv[:1] + argv[2:]
        else:
            break
    if len(argv) < 3 or expect not in ("grid", "lines", "text"):
        print(__doc__)
        return 2
    expected = json.load(open(argv[1], encoding="utf-8"))
    outcome, findings, around = judge(expected, read_text(argv[2]))
    if len(argv) > 4:
        try:
            findings += check_trace(argv[2], argv[3], argv[4])
        except ValueError as e:
            print(e)
            return 2
        if findings and outcome == "grid":
            outcome = "text"
    for f in findings + around:
        print(f)
    passed = outcome == expect or (expect == "text" and outcome != "lost")
    passed = passed and (cells_only or not around)
    print("table text: %s (expected %s)%s: %s" % (outcome, expect, ", text around it misread" if around else "",
                                                   "ok" if passed else "FAILED"))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
