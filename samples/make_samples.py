#!/usr/bin/python3
"""Renders kovaOCR's sample pictures and their ground-truth text.

    /usr/bin/python3 samples/make_samples.py [OUTPUT_FOLDER] [--a4]

Without arguments the pictures are written beside this script. --a4 also
renders the text page as a full A4 page at 300 dpi (used by the benchmark).
Needs Pillow (python3-pil) and the Noto CJK fonts (fonts-noto-cjk).
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SERIF = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
SANS_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"

PAGE_LINES = [
    "本地识别说明",
    "kovaOCR 可以在没有网络的情况下识别图片中的文字。",
    "程序先把图片转换为灰度位图，再交给识别程序处理。",
    "识别结果按行输出，每行以回车换行结束，可以直接复制。",
    "版本 1.0.0 支持简体中文、英文和数字混合排版。",
    "Local recognition reads printed text without an account.",
    "The picture is converted to grey before it is read.",
    "Call 021-6543 2100 or write to help@kova.example.",
    "扫描页面的分辨率最好在 300 dpi 左右。",
    "表格、截图和文档都可以使用同一个入口。",
]

SCREEN_LINES = [
    ("文件  编辑  视图  帮助", 0),
    ("最近打开的图片", 1),
    ("发票_2024年3月.png    已完成", 0),
    ("会议记录 scan-017.jpg    识别中 45%", 0),
    ("Settings saved at 10:42", 0),
    ("点击“开始识别”按钮继续。", 0),
]

TABLE = [
    ["项目", "数量", "单价", "金额"],
    ["打印纸 A4", "12", "25.00", "300.00"],
    ["墨盒 Black", "3", "168.50", "505.50"],
    ["订书机", "2", "36.00", "72.00"],
    ["合计", "", "", "877.50"],
]


def font(path, size):
    return ImageFont.truetype(path, size, index=0)


def render_page(width, height, size, margin, path):
    img = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(img)
    y = margin
    for i, line in enumerate(PAGE_LINES):
        f = font(SANS_BOLD if i == 0 else SERIF, int(size * (1.3 if i == 0 else 1)))
        draw.text((margin, y), line, font=f, fill=0)
        y += int(size * (2.2 if i == 0 else 1.8))
    img.save(path, optimize=True)
    return "\n".join(PAGE_LINES) + "\n"


def render_screen(path):
    img = Image.new("RGB", (640, 300), (246, 248, 250))
    draw = ImageDraw.Draw(img)
    draw.rectangle((0, 0, 640, 34), fill=(38, 110, 200))
    y = 8
    lines = []
    for text, style in SCREEN_LINES:
        if y == 8:
            draw.text((14, y), text, font=font(SANS, 15), fill=(255, 255, 255))
            y = 50
        else:
            f = font(SANS_BOLD if style else SANS, 16 if style else 15)
            draw.text((18, y), text, font=f, fill=(30, 30, 30) if style else (70, 74, 80))
            y += 36 if style else 32
        lines.append(text)
    img.save(path, optimize=True)
    return "\n".join(lines) + "\n"


def render_table(path):
    cols = [200, 110, 130, 150]
    row_h, left, top = 46, 20, 20
    width = left * 2 + sum(cols)
    height = top * 2 + row_h * len(TABLE)
    img = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(img)
    f = font(SANS, 20)
    for r in range(len(TABLE) + 1):
        draw.line((left, top + r * row_h, width - left, top + r * row_h), fill=0, width=2)
    x = left
    for c in cols + [0]:
        draw.line((x, top, x, top + row_h * len(TABLE)), fill=0, width=2)
        x += c
    for r, row in enumerate(TABLE):
        x = left
        for c, cell in enumerate(row):
            draw.text((x + 10, top + r * row_h + 10), cell, font=f, fill=0)
            x += cols[c]
    img.save(path, optimize=True)
    return "\n".join(" ".join(cell for cell in row if cell) for row in TABLE) + "\n"


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(text)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    folder = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    write(folder, "page.txt", render_page(1240, 900, 34, 70, os.path.join(folder, "page.png")))
    write(folder, "screenshot.txt", render_screen(os.path.join(folder, "screenshot.png")))
    write(folder, "table.txt", render_table(os.path.join(folder, "table.png")))
    if "--a4" in sys.argv:
        write(folder, "page_a4.txt", render_page(2480, 3508, 50, 240, os.path.join(folder, "page_a4.png")))


if __name__ == "__main__":
    main()
