#!/usr/bin/python3
"""Draws every picture of the skin into skin/default/.

The look lives here in one place: one accent colour, flat shapes, thin
line glyphs. Shapes are drawn four times larger and scaled down, which gives
smooth edges. Every picture is made at 1x ("a.png"), 1.5x ("a@1.5x.png") and
2x ("a@2x.png") for screens of 100, 150 and 200 %; sizes and coordinates
below are in 1x pixels. Run it after changing a picture and commit the results:

    /usr/bin/python3 skin/tools/make_pictures.py
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "default")
SS = 4  # supersampling factor
SCALES = ((1.0, ""), (1.5, "@1.5x"), (2.0, "@2x"))
K = 1.0  # the scale being drawn
SUFFIX = ""

ACCENT = (47, 107, 255)
ACCENT_DARK = (33, 86, 224)
ACCENT_DEEP = (24, 70, 196)
ACCENT_LIGHT = (234, 241, 255)
INK = (43, 51, 64)
MUTED = (138, 148, 166)
LINE = (213, 219, 227)
WHITE = (255, 255, 255)
GREEN = (34, 181, 115)

TINTS = {
    "blue": ((47, 107, 255), (234, 241, 255)),
    "teal": ((18, 160, 150), (226, 246, 244)),
    "orange": ((240, 128, 48), (255, 240, 228)),
    "purple": ((122, 92, 255), (240, 236, 255)),
    "green": ((34, 160, 100), (228, 246, 236)),
}


def px(v):
    """A 1x length in pixels of the scale being drawn, rounded as the
    program rounds skin lengths (half away from zero)."""
    return int(math.floor(v * K + 0.5))


def canvas(w, h):
    return Image.new("RGBA", (px(w) * SS, px(h) * SS), (0, 0, 0, 0))


def finish(img, w, h):
    return img.resize((px(w), px(h)), Image.LANCZOS)


def save(img, rel):
    stem, ext = os.path.splitext(rel)
    path = os.path.join(OUT, stem + SUFFIX + ext)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)


def s(v):
    return int(round(v * SS * K))


def rrect(d, box, r, fill=None, outline=None, width=1):
    d.rounded_rectangle([s(box[0]), s(box[1]), s(box[2]) - 1, s(box[3]) - 1], radius=s(r), fill=fill,
                        outline=outline, width=s(width) if outline else 0)


def line(d, pts, color, width):
    d.line([(s(x), s(y)) for x, y in pts], fill=color, width=s(width), joint="curve")
    for x, y in (pts[0], pts[-1]):
        rad = s(width) / 2
        d.ellipse([s(x) - rad, s(y) - rad, s(x) + rad, s(y) + rad], fill=color)


def circle(d, cx, cy, r, fill=None, outline=None, width=1):
    d.ellipse([s(cx - r), s(cy - r), s(cx + r), s(cy + r)], fill=fill, outline=outline,
              width=s(width) if outline else 0)


# ---- glyphs: drawn in a 0..48 box, stroke colour c ----

def g_picture(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(6), Y(10), X(42), Y(38)), 4 * k, outline=c, width=2.6 * k)
    circle(d, X(16), Y(18), 3.2 * k, fill=c)
    line(d, [(X(9), Y(34)), (X(19), Y(24)), (X(26), Y(30)), (X(31), Y(25)), (X(39), Y(33))], c, 2.6 * k)


def g_screenshot(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    for pts in ([(8, 16), (8, 8), (16, 8)], [(32, 8), (40, 8), (40, 16)], [(40, 32), (40, 40), (32, 40)],
                [(16, 40), (8, 40), (8, 32)]):
        line(d, [(X(x), Y(y)) for x, y in pts], c, 2.8 * k)
    line(d, [(X(17), Y(24)), (X(31), Y(24))], c, 2.6 * k)
    line(d, [(X(24), Y(17)), (X(24), Y(31))], c, 2.6 * k)


def g_idcard(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(5), Y(11), X(43), Y(37)), 4 * k, outline=c, width=2.6 * k)
    circle(d, X(16), Y(21), 3.6 * k, outline=c, width=2.2 * k)
    line(d, [(X(10.5), Y(31)), (X(12), Y(28)), (X(20), Y(28)), (X(21.5), Y(31))], c, 2.2 * k)
    line(d, [(X(26), Y(20)), (X(37), Y(20))], c, 2.4 * k)
    line(d, [(X(26), Y(27)), (X(34), Y(27))], c, 2.4 * k)


def g_scanner(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(6), Y(22), X(42), Y(38)), 4 * k, outline=c, width=2.6 * k)
    line(d, [(X(10), Y(17)), (X(36), Y(10))], c, 2.6 * k)
    line(d, [(X(12), Y(30)), (X(36), Y(30))], c, 2.6 * k)
    circle(d, X(36), Y(34.5), 1.2 * k, fill=c)


def g_bankcard(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(5), Y(11), X(43), Y(37)), 4 * k, outline=c, width=2.6 * k)
    d.rectangle([s(X(6)), s(Y(17)), s(X(42)), s(Y(21.5))], fill=c)
    rrect(d, (X(10), Y(26), X(17), Y(31)), 1.2 * k, outline=c, width=2 * k)
    line(d, [(X(28), Y(30)), (X(38), Y(30))], c, 2.4 * k)


def g_driving(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    circle(d, X(24), Y(24), 16 * k, outline=c, width=2.6 * k)
    circle(d, X(24), Y(24), 3.6 * k, outline=c, width=2.4 * k)
    line(d, [(X(9), Y(22)), (X(20.5), Y(23))], c, 2.4 * k)
    line(d, [(X(27.5), Y(23)), (X(39), Y(22))], c, 2.4 * k)
    line(d, [(X(24), Y(27.6)), (X(24), Y(39))], c, 2.4 * k)


def g_vehicle(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    line(d, [(X(8), Y(24)), (X(13), Y(14)), (X(35), Y(14)), (X(40), Y(24))], c, 2.6 * k)
    rrect(d, (X(5), Y(23), X(43), Y(34)), 4 * k, outline=c, width=2.6 * k)
    circle(d, X(13), Y(28.5), 2.2 * k, fill=c)
    circle(d, X(35), Y(28.5), 2.2 * k, fill=c)
    line(d, [(X(10), Y(34)), (X(10), Y(38))], c, 3 * k)
    line(d, [(X(38), Y(34)), (X(38), Y(38))], c, 3 * k)


def g_receipt(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    pts = [(X(11), Y(40)), (X(11), Y(7)), (X(37), Y(7)), (X(37), Y(40))]
    line(d, pts, c, 2.6 * k)
    zig = []
    for i in range(7):
        zig.append((X(11 + i * 26 / 6), Y(40 if i % 2 == 0 else 36.5)))
    line(d, zig, c, 2.4 * k)
    for y in (15, 21, 27):
        line(d, [(X(17), Y(y)), (X(31 if y != 27 else 25), Y(y))], c, 2.4 * k)


def g_business(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    line(d, [(X(10), Y(40)), (X(10), Y(10)), (X(30), Y(10)), (X(30), Y(40))], c, 2.6 * k)
    line(d, [(X(30), Y(20)), (X(38), Y(20)), (X(38), Y(40))], c, 2.6 * k)
    line(d, [(X(6), Y(40)), (X(42), Y(40))], c, 2.6 * k)
    for y in (17, 24, 31):
        line(d, [(X(16), Y(y)), (X(16.1), Y(y))], c, 3.2 * k)
        line(d, [(X(24), Y(y)), (X(24.1), Y(y))], c, 3.2 * k)


def g_passport(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(11), Y(6), X(37), Y(42)), 3.5 * k, outline=c, width=2.6 * k)
    circle(d, X(24), Y(21), 6.5 * k, outline=c, width=2.2 * k)
    line(d, [(X(17.5), Y(21)), (X(30.5), Y(21))], c, 1.8 * k)
    line(d, [(X(18), Y(34)), (X(30), Y(34))], c, 2.4 * k)


def g_banklicense(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(9), Y(6), X(39), Y(42)), 3.5 * k, outline=c, width=2.6 * k)
    for y in (13, 19):
        line(d, [(X(15), Y(y)), (X(33), Y(y))], c, 2.4 * k)
    circle(d, X(28), Y(31), 5 * k, outline=c, width=2.2 * k)
    line(d, [(X(15), Y(25)), (X(21), Y(25))], c, 2.4 * k)


def g_phone(d, c, o=(0, 0), k=1.0):
    X = lambda x: o[0] + x * k
    Y = lambda y: o[1] + y * k
    rrect(d, (X(14), Y(5), X(34), Y(43)), 4 * k, outline=c, width=2.6 * k)
    line(d, [(X(21), Y(38)), (X(27), Y(38))], c, 2.4 * k)


GLYPHS = {
    "pic": (g_picture, "blue"),
    "screenshot": (g_screenshot, "teal"),
    "idcard": (g_idcard, "purple"),
    "scanner": (g_scanner, "orange"),
    "bankcard": (g_bankcard, "blue"),
    "driving": (g_driving, "teal"),
    "vehicle": (g_vehicle, "green"),
    "receipt": (g_receipt, "orange"),
    "business": (g_business, "purple"),
    "passport": (g_passport, "blue"),
    "banklicense": (g_banklicense, "teal"),
    "phone": (g_phone, "blue"),
}


def tile_icon(glyph, tint, size, radius_ratio=0.28):
    """A glyph on a soft rounded tile."""
    fg, bg = TINTS[tint]
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    rrect(d, (0, 0, size, size), size * radius_ratio, fill=bg)
    k = size / 48 * 0.62
    off = (size - 48 * k) / 2
    glyph(d, fg, (off, off), k)
    return finish(img, size, size)


def mode_icons():
    for name in ("pic", "bankcard", "driving", "vehicle", "receipt", "business", "passport", "banklicense"):
        glyph, tint = GLYPHS[name]
        save(tile_icon(glyph, tint, 96), "images/%s_icon.png" % name)
    for name in ("pic", "screenshot", "idcard", "scanner"):
        glyph, tint = GLYPHS[name]
        save(tile_icon(glyph, tint, 72), "images/home_%s.png" % name)
    for name in ("idcard", "bankcard", "driving", "vehicle", "passport", "receipt", "business", "banklicense"):
        glyph, tint = GLYPHS[name]
        save(tile_icon(glyph, tint, 56), "images/card_%s.png" % name)


def file_icons():
    """fileicon1..4: one to four pages stacked."""
    for n in range(1, 5):
        w, h = 96, 96
        img = canvas(w, h)
        d = ImageDraw.Draw(img)
        for i in reversed(range(n)):
            dx, dy = 18 + i * 7 - (n - 1) * 3.5, 12 - i * 4 + (n - 1) * 2
            shade = [WHITE, (246, 249, 255), (238, 243, 255), (230, 238, 255)][i]
            rrect(d, (dx, dy, dx + 52, dy + 66), 6, fill=shade, outline=(ACCENT if i == 0 else (176, 196, 250)),
                  width=2.4)
            if i == 0:
                for j, ln in enumerate((30, 36, 24, 32)):
                    line(d, [(dx + 10, dy + 16 + j * 10), (dx + 10 + ln, dy + 16 + j * 10)], (120, 156, 255), 3)
        if n > 1:
            circle(d, 76, 76, 12, fill=ACCENT)
        img = finish(img, w, h)
        if n > 1:
            # The count badge: a plain digit drawn as strokes keeps fonts out of the build.
            dd = ImageDraw.Draw(img)
            digit_strokes(dd, str(n) if n < 4 else "+", 76, 76, WHITE)
        save(img, "images/fileicon%d.png" % n)


def digit_strokes(d, ch, cx, cy, color):
    """Drawn on the finished picture: offsets from the centre in 1x pixels."""
    w = px(2)
    at = lambda pts: [(px(cx + dx), px(cy + dy)) for dx, dy in pts]
    if ch == "+":
        d.line(at([(-5, 0), (5, 0)]), fill=color, width=w)
        d.line(at([(0, -5), (0, 5)]), fill=color, width=w)
    elif ch == "2":
        d.line(at([(-4, -4), (-2, -6), (2, -6), (4, -4), (4, -2), (-4, 5), (5, 5)]), fill=color, width=w)
    elif ch == "3":
        d.line(at([(-4, -6), (4, -6), (0, -1), (3, -1), (4, 2), (3, 5), (-4, 5)]), fill=color, width=w)


def tick():
    img = canvas(24, 24)
    d = ImageDraw.Draw(img)
    circle(d, 12, 12, 11, fill=GREEN)
    line(d, [(7, 12.5), (10.5, 16), (17, 8.5)], WHITE, 2.4)
    save(finish(img, 24, 24), "images/tick.png")


def card_slots():
    """Identity-card slots: front (portrait) and back (emblem)."""
    for side in ("front", "back"):
        w, h = 180, 114
        img = canvas(w, h)
        d = ImageDraw.Draw(img)
        rrect(d, (1, 1, w - 1, h - 1), 10, fill=(248, 250, 253), outline=(196, 206, 222), width=1.5)
        if side == "front":
            for i, ln in enumerate((56, 70, 48, 80)):
                line(d, [(18, 28 + i * 17), (18 + ln, 28 + i * 17)], (200, 210, 226), 5)
            rrect(d, (118, 24, 162, 84), 6, fill=(226, 233, 245))
            circle(d, 140, 45, 9, fill=(184, 198, 222))
            d.pieslice([s(124), s(58), s(156), s(96)], 180, 360, fill=(184, 198, 222))
        else:
            circle(d, 40, 44, 18, outline=(184, 198, 222), width=3)
            circle(d, 40, 44, 7, fill=(200, 210, 226))
            for i, ln in enumerate((90, 110)):
                line(d, [(70, 32 + i * 18), (70 + ln * 0.8, 32 + i * 18)], (200, 210, 226), 5)
            line(d, [(18, 86), (160, 86)], (200, 210, 226), 5)
        save(finish(img, w, h), "images/idcard_%s.png" % side)


def logo():
    for size, name, tile, ACCENT in ((30, "logo.png", WHITE, globals()["ACCENT"]),
                                     (64, "logo_large.png", globals()["ACCENT"], WHITE)):
        img = canvas(size, size)
        d = ImageDraw.Draw(img)
        rrect(d, (0, 0, size, size), size * 0.26, fill=tile)
        k = size / 48
        line(d, [(12 * k, 18 * k), (12 * k, 12 * k), (18 * k, 12 * k)], ACCENT, 3.6 * k)
        line(d, [(30 * k, 12 * k), (36 * k, 12 * k), (36 * k, 18 * k)], ACCENT, 3.6 * k)
        line(d, [(36 * k, 30 * k), (36 * k, 36 * k), (30 * k, 36 * k)], ACCENT, 3.6 * k)
        line(d, [(18 * k, 36 * k), (12 * k, 36 * k), (12 * k, 30 * k)], ACCENT, 3.6 * k)
        line(d, [(18 * k, 20 * k), (30 * k, 20 * k)], ACCENT, 3.2 * k)
        line(d, [(24 * k, 20 * k), (24 * k, 30 * k)], ACCENT, 3.2 * k)
        save(finish(img, size, size), "images/" + name)


def topbar():
    """Caption bar of the main window: the accent with a soft diagonal light."""
    w, h = 719, 74
    img = Image.new("RGBA", (px(w), px(h)))
    pixels = img.load()
    for x in range(px(w)):
        for y in range(px(h)):
            t = x / px(w)
            r = int(ACCENT_DEEP[0] + (ACCENT[0] - ACCENT_DEEP[0]) * t)
            g = int(ACCENT_DEEP[1] + (ACCENT[1] - ACCENT_DEEP[1]) * t)
            b = int(ACCENT_DEEP[2] + (ACCENT[2] - ACCENT_DEEP[2]) * t)
            pixels[x, y] = (r, g, b, 255)
    overlay = canvas(w, h)
    d = ImageDraw.Draw(overlay)
    circle(d, 640, -40, 120, fill=(255, 255, 255, 18))
    circle(d, 520, 110, 90, fill=(255, 255, 255, 12))
    img = Image.alpha_composite(img, finish(overlay, w, h))
    save(img, "images/topbar.png")


def caption_buttons():
    """Sprites of three states (normal, hot, pushed), 30 x 30 each."""
    def sprite(name, draw_glyph, color, hot_bg, pushed_bg, size=30):
        img = canvas(size * 3, size)
        d = ImageDraw.Draw(img)
        for i, bg in enumerate((None, hot_bg, pushed_bg)):
            if bg:
                rrect(d, (i * size + 2, 2, i * size + size - 2, size - 2), 5, fill=bg)
            draw_glyph(d, i * size + size / 2, size / 2, color if not (bg and name.startswith("close")) else WHITE)
        save(finish(img, size * 3, size), "button/%s.png" % name)

    def g_close(d, cx, cy, c):
        line(d, [(cx - 5, cy - 5), (cx + 5, cy + 5)], c, 1.6)
        line(d, [(cx + 5, cy - 5), (cx - 5, cy + 5)], c, 1.6)

    def g_min(d, cx, cy, c):
        line(d, [(cx - 6, cy), (cx + 6, cy)], c, 1.6)

    def g_menu(d, cx, cy, c):
        for dy in (-5, 0, 5):
            line(d, [(cx - 6, cy + dy), (cx + 6, cy + dy)], c, 1.6)

    def g_max(d, cx, cy, c):
        rrect(d, (cx - 6, cy - 6, cx + 6, cy + 6), 1.5, outline=c, width=1.5)

    def g_restore(d, cx, cy, c):
        rrect(d, (cx - 6, cy - 3, cx + 3, cy + 6), 1.5, outline=c, width=1.5)
        line(d, [(cx - 3, cy - 6), (cx + 6, cy - 6), (cx + 6, cy + 3)], c, 1.5)

    red = (232, 72, 85, 255)
    for name, glyph in (("close", g_close), ("min", g_min), ("menu", g_menu), ("max", g_max), ("restore", g_restore)):
        hot = red if name == "close" else (232, 236, 242, 255)
        pushed = (200, 50, 62, 255) if name == "close" else (214, 220, 230, 255)
        sprite(name, glyph, (110, 118, 132, 255), hot, pushed)
        sprite(name + "_w", glyph, (255, 255, 255, 255), red if name == "close" else (255, 255, 255, 40),
               (200, 50, 62, 255) if name == "close" else (255, 255, 255, 64))


def push_buttons():
    """Rounded buttons, four states side by side (normal, hot, pushed,
    disabled), 60 x 36 each; drawn with corner='8,8,8,8'."""
    def sprite(name, fills, outlines):
        w, h = 60, 36
        img = canvas(w * 4, h)
        d = ImageDraw.Draw(img)
        for i in range(4):
            rrect(d, (i * w + 1, 1, i * w + w - 1, h - 1), 6, fill=fills[i], outline=outlines[i],
                  width=1.2 if outlines[i] else 0)
        save(finish(img, w * 4, h), "button/%s.png" % name)

    sprite("primary", [ACCENT, (74, 128, 255), ACCENT_DARK, (196, 208, 232)], [None] * 4)
    sprite("secondary", [WHITE, (246, 249, 255), (234, 241, 255), (246, 247, 249)],
           [LINE, ACCENT, ACCENT_DARK, (228, 231, 236)])


def checks():
    """16 x 16 states: normal, hot, selected, selected hot."""
    for name in ("checkbox", "radio"):
        img = canvas(64, 16)
        d = ImageDraw.Draw(img)
        for i in range(4):
            x = i * 16
            sel = i >= 2
            hot = i % 2 == 1
            box = (x + 1.5, 1.5, x + 14.5, 14.5)
            if name == "radio":
                circle(d, x + 8, 8, 6.5, fill=ACCENT if sel else WHITE,
                       outline=ACCENT if (sel or hot) else (176, 186, 200), width=1.3)
                if sel:
                    circle(d, x + 8, 8, 2.6, fill=WHITE)
            else:
                rrect(d, box, 3, fill=ACCENT if sel else WHITE,
                      outline=ACCENT if (sel or hot) else (176, 186, 200), width=1.3)
                if sel:
                    line(d, [(x + 4.6, 8.2), (x + 7, 10.6), (x + 11.4, 5.6)], WHITE, 1.6)
        save(finish(img, 64, 16), "button/%s.png" % name)


def scroll_thumbs():
    """Three 12 x 21 thumbs (normal, hot, pushed) for corner='2,2,2,2' stretching."""
    for name, colors in (("scroll", [(200, 207, 218), (160, 170, 186), (130, 140, 158)]),
                         ("scroll1", [(190, 205, 235), (140, 168, 230), (100, 136, 220)])):
        img = canvas(36, 21)
        d = ImageDraw.Draw(img)
        for i, c in enumerate(colors):
            rrect(d, (i * 12 + 3, 1, i * 12 + 9, 20), 3, fill=c)
        save(finish(img, 36, 21), "button/%s.png" % name)


def back_icon():
    img = canvas(16, 16)
    d = ImageDraw.Draw(img)
    line(d, [(10, 3), (5, 8), (10, 13)], (90, 100, 116), 1.8)
    save(finish(img, 16, 16), "button/back.png")


def scan_strip():
    """The progress animation: 44 frames of 191 x 158 side by side. A page
    with text lines; a light bar sweeps down and up over it."""
    fw, fh, frames = 191, 158, 44
    strip = Image.new("RGBA", (px(fw * frames), px(fh)), (0, 0, 0, 0))
    for f in range(frames):
        img = canvas(fw, fh)
        d = ImageDraw.Draw(img)
        page_left, page_top, pw, ph = 58, 14, 76, 100
        rrect(d, (page_left + 6, page_top + 6, page_left + pw + 6, page_top + ph + 6), 8, fill=(225, 233, 248))
        rrect(d, (page_left, page_top, page_left + pw, page_top + ph), 8, fill=WHITE, outline=(176, 196, 250), width=2)
        for i, ln in enumerate((50, 58, 40, 54, 46, 30)):
            line(d, [(page_left + 12, page_top + 18 + i * 13), (page_left + 12 + ln, page_top + 18 + i * 13)], (186, 204, 250), 4)
        phase = f / frames
        t = (1 - math.cos(phase * 2 * math.pi)) / 2  # 0 -> 1 -> 0, eased
        y = page_top + 6 + t * (ph - 12)
        d.rectangle([s(page_left - 10), s(y - 10), s(page_left + pw + 10), s(y)], fill=(47, 107, 255, 26))
        line(d, [(page_left - 10, y), (page_left + pw + 10, y)], ACCENT, 2.6)
        # three dots under the page, one lit in turn
        for i in range(3):
            lit = (f // 6) % 3 == i
            circle(d, fw / 2 - 14 + i * 14, 140, 3.4, fill=ACCENT if lit else (200, 212, 240))
        # Frame f is read from skin pixels f*fw..(f+1)*fw, rounded at this scale.
        left, right = px(f * fw), px((f + 1) * fw)
        strip.paste(img.resize((right - left, px(fh)), Image.LANCZOS), (left, 0))
    save(strip, "gif/scan.png")


def message_icons():
    """32 x 32 icons of the message dialog: information, error, warning."""
    for name, color in (("info", ACCENT), ("error", (232, 72, 85)), ("warn", (245, 166, 35))):
        img = canvas(32, 32)
        d = ImageDraw.Draw(img)
        circle(d, 16, 16, 15, fill=color)
        if name == "error":
            line(d, [(11, 11), (21, 21)], WHITE, 2.6)
            line(d, [(21, 11), (11, 21)], WHITE, 2.6)
        else:
            top, bottom = (9, 18) if name == "warn" else (14, 23)
            dot = 23 if name == "warn" else 9.5
            line(d, [(16, top), (16, bottom)], WHITE, 2.8)
            circle(d, 16, dot, 1.7, fill=WHITE)
        save(finish(img, 32, 32), "images/%s.png" % name)


def app_page():
    w, h = 220, 220
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    circle(d, 110, 110, 100, fill=ACCENT_LIGHT)
    rrect(d, (70, 30, 150, 190), 14, fill=WHITE, outline=ACCENT, width=3)
    rrect(d, (80, 50, 140, 160), 4, fill=(244, 247, 255))
    for i, ln in enumerate((40, 48, 30, 44, 36)):
        line(d, [(88, 64 + i * 16), (88 + ln, 64 + i * 16)], (150, 180, 255), 4)
    line(d, [(100, 175), (120, 175)], ACCENT, 3)
    save(finish(img, w, h), "images/app_phone.png")


def draw_all():
    mode_icons()
    file_icons()
    tick()
    card_slots()
    logo()
    topbar()
    caption_buttons()
    push_buttons()
    checks()
    scroll_thumbs()
    back_icon()
    scan_strip()
    app_page()
    message_icons()


def main():
    global K, SUFFIX
    for K, SUFFIX in SCALES:
        draw_all()


if __name__ == "__main__":
    main()
