"""Draws the program icon (resource 128): a rounded accent-blue square with a
white page and three text lines, at 16, 32 and 48 pixels, as a 32-bit ICO.
Usage: make_icon.py OUT.ico"""
import struct
import sys

ACCENT = (0x2F, 0x80, 0xED)
WHITE = (0xFF, 0xFF, 0xFF)
LINE = (0x2F, 0x80, 0xED)


def inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def pixel(x, y, s):
    """Colour and alpha of pixel (x, y) of an s-by-s icon."""
    if not inside_rounded(x, y, s, s * 0.2):
        return (0, 0, 0), 0
    # The page: a white rectangle in the middle, three accent lines on it.
    left, right = s * 0.25, s * 0.75
    top, bottom = s * 0.18, s * 0.82
    if left <= x < right and top <= y < bottom:
        for k in range(3):
            line_top = top + s * (0.16 + 0.17 * k)
            line_right = right - s * (0.08 if k < 2 else 0.2)
            if line_top <= y < line_top + max(1, s * 0.07) and left + s * 0.08 <= x < line_right:
                return LINE, 255
        return WHITE, 255
    return ACCENT, 255


def image(s):
    rows = []
    for y in range(s - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(s):
            (r, g, b), a = pixel(x, y, s)
            row += bytes((b, g, r, a))
        rows.append(row)
    mask_row = b"\0" * (((s + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * s


def main(out):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
