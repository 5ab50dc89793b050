#!/usr/bin/python3
"""Renders the end-to-end picture of the table layout: a line of text, a
framed table of three rows and four columns with Chinese and digits whose
last row has one cell over three columns, and a line of text below.

    /usr/bin/python3 make_table_picture.py [OUTPUT_FOLDER]

Writes framed_table.png (grey, 300 dpi) and framed_table.json (the texts the
recognised grid must show, row by row and cell by cell). Needs Pillow and
the Noto CJK fonts.
"""
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

BEFORE = "采购清单 2026年12月"
TABLE = [  # (text, columns spanned)
    [("品名", 1), ("数量", 1), ("单价", 1), ("金额", 1)],
    [("钢笔", 1), ("12", 1), ("8.50", 1), ("102.00", 1)],
    [("合计", 3), ("102.00", 1)],
]
AFTER = "备注 以上价格含税"

COLUMN_WIDTH, ROW_HEIGHT, LINE, MARGIN, SIZE = 240, 90, 3, 60, 40


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    font = ImageFont.truetype(SANS, SIZE)
    width = MARGIN * 2 + COLUMN_WIDTH * 4
    top = MARGIN + ROW_HEIGHT
    height = top + ROW_HEIGHT * len(TABLE) + ROW_HEIGHT + MARGIN
    img = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(img)
    draw.text((MARGIN, MARGIN), BEFORE, font=font, fill=0)
    right = MARGIN + COLUMN_WIDTH * 4
    for r, row in enumerate(TABLE):
        y = top + r * ROW_HEIGHT
        draw.line((MARGIN, y, right, y), fill=0, width=LINE)
        column = 0
        for text, span in row:
            x = MARGIN + column * COLUMN_WIDTH
            draw.line((x, y, x, y + ROW_HEIGHT), fill=0, width=LINE)
            draw.text((x + 20, y + 20), text, font=font, fill=0)
            column += span
        draw.line((right, y, right, y + ROW_HEIGHT), fill=0, width=LINE)
    bottom = top + ROW_HEIGHT * len(TABLE)
    draw.line((MARGIN, bottom, right, bottom), fill=0, width=LINE)
    draw.text((MARGIN, bottom + 30), AFTER, font=font, fill=0)
    img.save(os.path.join(folder, "framed_table.png"), dpi=(300, 300))
    expected = {
        "before": BEFORE,
        "after": AFTER,
        "rows": [[text for text, _ in row] for row in TABLE],
    }
    with open(os.path.join(folder, "framed_table.json"), "w", encoding="utf-8") as out:
        json.dump(expected, out, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
