#!/usr/bin/python3
"""Cases of check_table_text.py's verdicts: a table read right, and the ways a
reading goes wrong that it must name (lost text, an extra row, swapped cells,
a grid that came out as plain lines, text around the table lost)."""
import json
import os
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


if __name__ == "__main__":
    unittest.main()
