#!/usr/bin/python3
"""Cases of check_table_text.py's verdicts: a table read right, and the ways a
reading goes wrong that it must name (lost text, an extra row, swapped cells,
a grid that came out as plain lines, text around the table lost); and its
check of the side files, whose layout it reads from the driver's header."""
import json
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_table_text  # noqa: E402

TRUTH = {"rows": [["名称", "数量"], ["苹果", "12"]], "before": "清单", "after": "合计"}

GRID = """清单
┌────┬────┐
│名称│数量│
├────┼────┤
│苹果│12  │
└────┴────┘
合计"""


def verdict(text, truth=TRUTH):
    """(outcome, findings, findings about the text around the table)"""
    return check_table_text.judge(truth, text)


class Verdicts(unittest.TestCase):
    def test_each_reading_gets_its_verdict(self):
        cases = [
            ("read right", GRID, "grid"),
            ("read right, full-width digits and blanks", GRID.replace("12  ", "１ ２"), "grid"),
            ("a cell's text lost", GRID.replace("12  ", "    "), "lost"),
            ("an extra row", GRID.replace("└", "├────┼────┤\n│梨  │3   │\n└", 1), "text"),
            ("two cells swapped", GRID.replace("│名称│数量│", "│数量│名称│"), "text"),
            ("a row's cells run together", GRID.replace("│苹果│12  │", "│苹果12   │"), "text"),
            ("no grid, every text as lines", "清单\n名称 数量\n苹果 12\n合计", "lines"),
            ("no grid and a text lost", "清单\n名称 数量\n苹果\n合计", "lost"),
            ("one 12 cannot stand for two cells", GRID, "lost"),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                truth = TRUTH
                if what.startswith("one 12"):
                    truth = {"rows": [["名称", "12"], ["苹果", "12"]]}
                self.assertEqual(verdict(text, truth)[0], expected)

    def test_text_around_the_table_is_checked(self):
        outcome, _, around = verdict(GRID.replace("合计", ""))
        self.assertEqual(outcome, "grid")
        self.assertTrue(any("合计" in finding for finding in around), around)
        self.assertEqual(verdict(GRID)[2], [])

    def test_exit_status_follows_the_expectation(self):
        with tempfile.TemporaryDirectory() as folder:
            truth = os.path.join(folder, "truth.json")
            with open(truth, "w", encoding="utf-8") as f:
                json.dump(TRUTH, f, ensure_ascii=False)
            for text, expect, status in [(GRID, "grid", 0), (GRID, "lines", 1),
                                         (GRID.replace("12  ", "    "), "text", 1),
                                         (GRID.replace("│名称│数量│", "│数量│名称│"), "text", 0)]:
                result = os.path.join(folder, "result.txt")
                with open(result, "w", encoding="utf-16") as f:
                    f.write(text)
                with self.subTest(expect=expect, status=status):
                    with open(os.devnull, "w") as quiet:
                        saved, sys.stdout = sys.stdout, quiet
                        try:
                            got = check_table_text.main(["check", "--expect", expect, truth, result])
                        finally:
                            sys.stdout = saved
                    self.assertEqual(got, status)


def character_record(k, column, line, number):
    """A character record placed by the header's offsets; every other byte is
    0xEE, so a checker reading another field than the one named reads nonsense."""
    record = bytearray(b"\xee" * k["kRecordSize"])
    struct.pack_into("<H", record, k["kRecordType"], k["kCharacterRecord"])
    struct.pack_into("<i", record, k["kCharacterColumn"], column)
    struct.pack_into("<i", record, k["kCharacterLine"], line)
    struct.pack_into("<H", record, k["kCharacterNumber"], number)
    return bytes(record)


def line_record(k):
    record = bytearray(b"\xee" * k["kRecordSize"])
    struct.pack_into("<H", record, k["kRecordType"], k["kLineRecord"])
    return bytes(record)


class SideFiles(unittest.TestCase):
    """Text "ab\r\n中" (GBK D6 D0): three characters, numbered in reading order."""

    TEXT = b"ab\r\n\xd6\xd0"
    CODES = [b"a\0", b"b\0", b"\xd6\xd0"]

    def setUp(self):
        self.k = check_table_text.trace_layout()
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def check(self, places, codes=None):
        """check_trace's findings for character records at `places`
        ((column, line, number) each) after a line record."""
        k, folder = self.k, self.folder.name
        trace = b"\0" * k["kHeaderSize"] + line_record(k)
        trace += b"".join(character_record(k, *place) for place in places)
        sim = b"".join(code.ljust(k["kCandidateRecordSize"], b"\0") for code in codes or self.CODES)
        paths = [os.path.join(folder, name) for name in ("text.txt", "page.TRC", "page.SIM")]
        for path, data in zip(paths, (self.TEXT, trace, sim)):
            with open(path, "wb") as f:
                f.write(data)
        with open(os.devnull, "w") as quiet:
            saved, sys.stdout = sys.stdout, quiet
            try:
                return check_table_text.check_trace(*paths)
            finally:
                sys.stdout = saved

    def test_each_character_record_must_point_at_its_character(self):
        right = [(0, 0, 0), (1, 0, 1), (0, 1, 2)]
        cases = [
            ("every record in place", right, None, 0),
            ("a column off by one", [(0, 0, 0), (0, 0, 1), (0, 1, 2)], None, 1),
            ("a line past the text", [(0, 0, 0), (1, 0, 1), (0, 2, 2)], None, 1),
            ("a negative column", [(0, 0, 0), (1, 0, 1), (-2, 1, 2)], None, 1),
            ("candidates out of order", right, [b"b\0", b"a\0", b"\xd6\xd0"], 2),
            ("a number past the candidate file", [(0, 0, 0), (1, 0, 1), (0, 1, 3)], None, 1),
            ("no character records", [], None, 1),
        ]
        for what, places, codes, failures in cases:
            with self.subTest(what):
                self.assertEqual(len(self.check(places, codes)), failures)

    def test_the_layout_read_from_the_header_is_sound(self):
        k = self.k
        fields = [("kRecordType", 2), ("kCharacterColumn", 4), ("kCharacterLine", 4), ("kCharacterNumber", 2)]
        taken = set()
        for name, width in fields:
            place = set(range(k[name], k[name] + width))
            self.assertTrue(place <= set(range(k["kRecordSize"])), name)
            self.assertFalse(place & taken, "%s overlaps another field" % name)
            taken |= place
        header = os.path.join(self.folder.name, "trace_record.h")
        with open(check_table_text.TRACE_RECORD_H, encoding="utf-8") as f:
            text = f.read()
        # A constant defined twice, and one missing, are named.
        for name, twice in [("kCharacterNumber", True), ("kCharacterLine", False)]:
            with self.subTest(broken=name):
                defined = "%s = %d;" % (name, k[name])
                with open(header, "w", encoding="utf-8") as f:
                    f.write(text.replace(defined, defined + "\n%s = %d;" % (name, k[name] + 2) if twice else ""))
                with self.assertRaisesRegex(ValueError, name):
                    check_table_text.trace_layout(header)


if __name__ == "__main__":
    unittest.main()
