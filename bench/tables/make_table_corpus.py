#!/usr/bin/python3
"""Renders the table corpus: pictures of tables as people meet them (printed
forms, spreadsheets, screenshots, scans), each with its ground truth.

    /usr/bin/python3 make_table_corpus.py OUTPUT_FOLDER [NAME ...]

For every picture NAME.png it writes NAME.json:
    rows    the cell texts row by row, as the box-drawn grid must show them
            (a merged cell once, a row-spanning cell's later rows as "")
    before  text above the table ("" when none)
    after   text below the table ("" when none)
    others  further text on the page (beside the table)
Without names every picture is written. Needs Pillow and the Noto CJK fonts;
the pictures are the same on every run.
"""
import json
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SANS_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
SIMPLIFIED = 2  # face of the collection with the simplified Chinese glyphs

_fonts = {}


def font(size, bold=False):
    key = (size, bold)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(SANS_BOLD if bold else SANS, size, index=SIMPLIFIED)
    return _fonts[key]


class Table:
    """A table to draw. `cells` are rows of (text, column span, row span);
    a position covered by a span above is left out of the later row."""

    def __init__(self, cells, widths, height, **style):
        self.cells = cells
        self.widths = widths
        self.heights = style.pop("heights", None) or [height] * len(cells)
        self.rule = style.pop("rule", 2)
        self.ink = style.pop("ink", 0)
        self.rule_ink = style.pop("rule_ink", 0)
        self.size = style.pop("size", 24)
        self.frame = style.pop("frame", True)
        self.header_fill = style.pop("header_fill", None)
        self.header_bold = style.pop("header_bold", False)
        self.right = set(style.pop("right", ()))   # right-aligned columns
        self.pad = style.pop("pad", 10)            # room between rule and text
        self.valign = style.pop("valign", "middle")
        assert not style, style

    def size_px(self):
        return sum(self.widths) + self.rule, sum(self.heights) + self.rule

    def placed(self):
        """(row, column, row span, column span, text) in reading order."""
        taken = set()
        out = []
        for r, row in enumerate(self.cells):
            c = 0
            for text, cspan, rspan in (cell if isinstance(cell, tuple) else (cell, 1, 1) for cell in row):
                while (r, c) in taken:
                    c += 1
                for dr in range(rspan):
                    for dc in range(cspan):
                        taken.add((r + dr, c + dc))
                out.append((r, c, rspan, cspan, text))
                c += cspan
        return out

    def truth(self):
        """Rows of cell texts as the grid shows them: a cell that spans rows
        down leaves "" in its column of the later rows."""
        rows = [[] for _ in self.cells]
        spans = {}
        for r, c, rspan, cspan, text in self.placed():
            rows[r].append((c, text))
            for dr in range(1, rspan):
                spans[(r + dr, c)] = ""
        for (r, c), text in spans.items():
            rows[r].append((c, text))
        return [[text for _, text in sorted(row)] for row in rows]

    def draw(self, img, x0, y0):
        draw = ImageDraw.Draw(img)
        xs = [x0]
        for w in self.widths:
            xs.append(xs[-1] + w)
        ys = [y0]
        for h in self.heights:
            ys.append(ys[-1] + h)
        placed = self.placed()
        if self.header_fill is not None:
            draw.rectangle((xs[0], ys[0], xs[-1], ys[1]), fill=self.header_fill)
        covered = {}
        for r, c, rspan, cspan, _ in placed:
            for dr in range(rspan):
                for dc in range(cspan):
                    covered[(r + dr, c + dc)] = (r, c, rspan, cspan)
        w = self.rule
        last_c, last_r = len(self.widths), len(self.heights)
        # Horizontal rules: between rows, except inside a row-spanning cell.
        for r in range(last_r + 1):
            if not self.frame and r in (0, last_r):
                continue
            for c in range(last_c):
                if 0 < r < last_r and covered.get((r - 1, c)) == covered.get((r, c)):
                    continue
                draw.rectangle((xs[c], ys[r], xs[c + 1] + w - 1, ys[r] + w - 1), fill=self.rule_ink)
        for c in range(last_c + 1):
            if not self.frame and c in (0, last_c):
                continue
            for r in range(last_r):
                if 0 < c < last_c and covered.get((r, c - 1)) == covered.get((r, c)):
                    continue
                draw.rectangle((xs[c], ys[r], xs[c] + w - 1, ys[r + 1] + w - 1), fill=self.rule_ink)
        for r, c, rspan, cspan, text in placed:
            if not text:
                continue
            f = font(self.size, self.header_bold and r == 0)
            left, top, right, bottom = draw.textbbox((0, 0), text, font=f)
            cell_l, cell_r = xs[c] + w, xs[c + cspan]
            cell_t, cell_b = ys[r] + w, ys[r + rspan]
            if c in self.right:
                x = cell_r - self.pad - right
            else:
                x = cell_l + self.pad - left
            if self.valign == "top":
                y = cell_t + self.pad - top
            else:
                y = (cell_t + cell_b - (bottom - top)) // 2 - top
            draw.text((x, y), text, font=f, fill=self.ink)
        return xs[-1] + w, ys[-1] + w


def text_lines(img, x, y, lines, size, step=1.6, ink=0):
    draw = ImageDraw.Draw(img)
    for line in lines:
        draw.text((x, y), line, font=font(size), fill=ink)
        y += int(size * step)
    return y


def scan_look(img, seed, blur=0.9, noise=24):
    """A scanned look: a soft focus and grain, the same on every run."""
    img = img.filter(ImageFilter.GaussianBlur(blur))
    rnd = random.Random(seed)
    grain = Image.frombytes("L", img.size, rnd.randbytes(img.size[0] * img.size[1]))
    grain = grain.point(lambda v: 128 + (v - 128) * noise // 128)
    return ImageChops.add(img, grain, 1.0, -128)


def rotated(img, degrees, fill=255):
    return img.rotate(degrees, resample=Image.BICUBIC, expand=True, fillcolor=fill)


# Texts the pictures share.
GOODS = [
    ("品名", "数量", "单价", "金额"),
    ("钢笔", "12", "8.50", "102.00"),
    ("笔记本", "30", "4.20", "126.00"),
    ("文件夹", "15", "6.00", "90.00"),
]
ABOVE = "2026年12月办公用品采购清单"
BELOW = "备注：以上价格均含税"


def simple(rule, size, rows=GOODS, widths=(200, 150, 150, 180), height=None, **style):
    return Table([list(r) for r in rows], list(widths), height or size * 2 + 16, rule=rule, size=size, **style)


def page(width, height, mode="L", fill=255):
    return Image.new(mode, (width, height), fill)


def case_issue():
    """The plain framed table of three rows and three columns that came out
    empty: 3-px black rules, 30-px text, generous padding, a line above."""
    t = Table([["姓名", "部门", "电话"], ["张伟", "财务部", "13800138000"], ["李娜", "市场部", "13912345678"]],
              [260, 260, 320], 90, rule=3, size=30, pad=40)
    img = page(980, 480)
    text_lines(img, 60, 40, ["员工通讯录"], 30)
    t.draw(img, 60, 110)
    return img, t, "员工通讯录", "", []


def case_rule(width):
    def make():
        t = simple(width, 26, widths=(190, 130, 140, 170))
        img = page(760, 460)
        text_lines(img, 40, 30, [ABOVE], 26)
        _, bottom = t.draw(img, 40, 90)
        text_lines(img, 40, bottom + 30, [BELOW], 26)
        return img, t, ABOVE, BELOW, []
    return make


def case_spreadsheet():
    rows = [("日期", "客户", "产品", "数量", "金额"),
            ("12-01", "华东公司", "显示器", "8", "7,992.00"),
            ("12-03", "北方贸易", "键盘", "40", "3,560.00"),
            ("12-07", "南方电子", "鼠标", "65", "2,925.00"),
            ("12-12", "西部物流", "打印机", "3", "5,370.00"),
            ("12-18", "中原商行", "路由器", "12", "2,148.00")]
    t = Table([list(r) for r in rows], [96, 128, 110, 72, 118], 30, rule=1, rule_ink=(212, 212, 212),
              ink=(30, 30, 30), size=17, header_fill=(221, 235, 247), header_bold=True, pad=6, right=(3, 4))
    img = page(640, 300, "RGB", (255, 255, 255))
    t.draw(img, 40, 40)
    return img, t, "", "", []


def case_no_frame():
    t = simple(2, 26, frame=False)
    img = page(800, 420)
    text_lines(img, 50, 30, [ABOVE], 26)
    t.draw(img, 50, 100)
    return img, t, ABOVE, "", []


def case_merged():
    cells = [["地区", "季度", "销量", "备注"],
             [("华东", 1, 2), "一季度", "1200", ("稳定", 1, 2)],
             ["二季度", "1350"],
             [("合计", 2, 1), "2550", "增长"]]
    t = Table(cells, [150, 160, 140, 150], 64, rule=2, size=26)
    img = page(700, 400)
    text_lines(img, 40, 30, ["分地区销量统计"], 26)
    t.draw(img, 40, 90)
    return img, t, "分地区销量统计", "", []


def case_narrow_wide():
    rows = [("序", "说明", "状态"),
            ("1", "检查电源线与插座是否连接牢固", "完成"),
            ("2", "更新系统补丁并重新启动计算机", "进行"),
            ("3", "备份数据", "待办")]
    t = Table([list(r) for r in rows], [48, 520, 96], 56, rule=2, size=24, pad=12)
    img = page(760, 320)
    t.draw(img, 40, 40)
    return img, t, "", "", []


def case_right_numbers():
    rows = [("项目", "预算", "实际", "差额"),
            ("差旅", "12,000.00", "9,850.50", "2,149.50"),
            ("培训", "8,500.00", "8,500.00", "0.00"),
            ("设备", "150,000.00", "162,300.00", "-12,300.00")]
    t = Table([list(r) for r in rows], [120, 200, 200, 200], 56, rule=2, size=24, right=(1, 2, 3))
    img = page(820, 340)
    text_lines(img, 40, 30, ["部门费用对比"], 24)
    t.draw(img, 40, 90)
    return img, t, "部门费用对比", "", []


def case_beside():
    t = simple(2, 24, widths=(130, 90, 100, 120))
    img = page(1100, 360)
    t.draw(img, 40, 60)
    beside = ["表中数量为本月实际", "领用数量，单价以供", "应商报价为准，金额", "四舍五入到分。"]
    text_lines(img, 560, 70, beside, 24, step=1.7)
    return img, t, "", "", beside


def case_between():
    above = ["本季度各部门均按计划完成了采购任务，", "具体明细见下表。"]
    below = ["如有疑问请联系行政部，", "联系电话见通讯录。"]
    t = simple(2, 24, widths=(160, 110, 120, 140))
    img = page(760, 560)
    y = text_lines(img, 40, 30, above, 24)
    _, bottom = t.draw(img, 40, y + 20)
    text_lines(img, 40, bottom + 30, below, 24)
    return img, t, "".join(above), "".join(below), []


def case_rotated(degrees):
    def make():
        t = simple(2, 26, widths=(190, 130, 140, 170))
        img = page(720, 420)
        text_lines(img, 40, 30, [ABOVE], 26)
        t.draw(img, 40, 90)
        return rotated(img, degrees), t, ABOVE, "", []
    return make


def case_screenshot():
    rows = [("文件名", "大小", "修改时间"),
            ("报告.docx", "24 KB", "2026-12-01 09:30"),
            ("照片.jpg", "3.2 MB", "2026-12-02 14:05"),
            ("数据.xlsx", "156 KB", "2026-12-03 17:42")]
    t = Table([list(r) for r in rows], [150, 90, 170], 28, rule=1, rule_ink=(200, 204, 210), ink=(40, 40, 40),
              size=15, header_fill=(240, 242, 245), pad=8)
    img = page(560, 240, "RGB", (255, 255, 255))
    draw = ImageDraw.Draw(img)
    draw.rectangle((0, 0, 560, 32), fill=(38, 110, 200))
    draw.text((14, 7), "最近的文件", font=font(15), fill=(255, 255, 255))
    t.draw(img, 20, 56)
    return img, t, "最近的文件", "", []


def case_a4_scan():
    rows = [("编号", "设备名称", "型号", "数量", "存放地点"),
            ("A-01", "笔记本电脑", "T14", "20", "二楼机房"),
            ("A-02", "投影仪", "X500", "4", "会议室"),
            ("A-03", "扫描仪", "S200", "2", "档案室"),
            ("A-04", "交换机", "K48", "6", "三楼机房")]
    t = Table([list(r) for r in rows], [220, 420, 260, 200, 380], 120, rule=4, size=50, pad=24)
    img = page(2480, 3508)
    above = ["固定资产盘点表", "盘点日期：2026年12月15日"]
    y = text_lines(img, 240, 300, above, 56, step=1.8)
    _, bottom = t.draw(img, 240, y + 60)
    text_lines(img, 240, bottom + 80, [BELOW], 50)
    return scan_look(img, 7), t, "".join(above), BELOW, []


def case_touching():
    t = simple(2, 28, widths=(110, 76, 96, 116), height=40, pad=1, valign="top")
    img = page(560, 300)
    text_lines(img, 40, 30, [ABOVE], 24)
    t.draw(img, 40, 90)
    return img, t, ABOVE, "", []


def case_across_rules():
    """A table filled in by hand: one entry runs on across the rule into the
    empty cell beside it. No grid can hold it; its text comes out as lines."""
    rows = [("序号", "内容", "备注"),
            ("1", "检查电源线和插座", ""),
            ("2", "备份数据", "完成")]
    t = Table([list(r) for r in rows], [90, 150, 150], 56, rule=2, size=26)
    img = page(520, 280)
    t.draw(img, 40, 40)
    return img, t, "", "", []


CASES = {
    "issue_3x3": case_issue,
    "rule_1px": case_rule(1),
    "rule_2px": case_rule(2),
    "rule_3px": case_rule(3),
    "rule_4px": case_rule(4),
    "spreadsheet": case_spreadsheet,
    "no_outer_frame": case_no_frame,
    "merged_cells": case_merged,
    "narrow_wide": case_narrow_wide,
    "right_numbers": case_right_numbers,
    "beside_text": case_beside,
    "between_paragraphs": case_between,
    "rotated_1deg": case_rotated(1),
    "rotated_2deg": case_rotated(-2),
    "screenshot": case_screenshot,
    "a4_scan": case_a4_scan,
    "touching_rules": case_touching,
    "text_across_rules": case_across_rules,
}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    names = sys.argv[2:] or list(CASES)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        img, table, before, after, others = CASES[name]()
        dpi = 300 if name == "a4_scan" else 96
        img.save(os.path.join(folder, name + ".png"), dpi=(dpi, dpi))
        truth = {"rows": table.truth(), "before": before, "after": after, "others": others}
        with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as out:
            json.dump(truth, out, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
