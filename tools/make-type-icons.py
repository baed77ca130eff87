#!/usr/bin/env python3
"""Draws the icons of the file types the program registers: for every icon name of the
file-type table (read from dialogs/CFileTypeInfo.cpp) "<name>.ico" in OUTDIR, a white page
with a folded corner and a band in its group's colour that carries the name in capitals,
at 16, 32, 48 (32-bit bitmaps with alpha) and 256 pixels (PNG, as Windows stores its large
icons); and "Pixelnest.ico", the program's own icon, as the fallback of a missing type icon.
The standard library only (no imaging package), so every build machine makes the same files.

  tools/make-type-icons.py OUTDIR
"""
import os
import re
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TABLE = os.path.join(ROOT, "dialogs", "CFileTypeInfo.cpp")
PROGRAM_ICON = os.path.join(ROOT, "resources", "Pixelnest.ico")
SIZES = (16, 32, 48, 256)

# band colour per table group: image formats, further image formats, camera RAW, archives
GROUP_COLOURS = {0: (40, 110, 200), 1: (30, 150, 90), 2: (200, 100, 30), 3: (130, 60, 170)}

# 3x5 capitals and digits, one string of three characters per row
FONT = {
    "A": ("###", "#.#", "###", "#.#", "#.#"), "B": ("##.", "#.#", "##.", "#.#", "##."),
    "C": ("###", "#..", "#..", "#..", "###"), "D": ("##.", "#.#", "#.#", "#.#", "##."),
    "E": ("###", "#..", "##.", "#..", "###"), "F": ("###", "#..", "##.", "#..", "#.."),
    "G": ("###", "#..", "#.#", "#.#", "###"), "H": ("#.#", "#.#", "###", "#.#", "#.#"),
    "I": ("###", ".#.", ".#.", ".#.", "###"), "J": ("..#", "..#", "..#", "#.#", "###"),
    "K": ("#.#", "#.#", "##.", "#.#", "#.#"), "L": ("#..", "#..", "#..", "#..", "###"),
    "M": ("#.#", "###", "###", "#.#", "#.#"), "N": ("##.", "#.#", "#.#", "#.#", "#.#"),
    "O": ("###", "#.#", "#.#", "#.#", "###"), "P": ("###", "#.#", "###", "#..", "#.."),
    "Q": ("###", "#.#", "#.#", "###", "..#"), "R": ("###", "#.#", "##.", "#.#", "#.#"),
    "S": ("###", "#..", "###", "..#", "###"), "T": ("###", ".#.", ".#.", ".#.", ".#."),
    "U": ("#.#", "#.#", "#.#", "#.#", "###"), "V": ("#.#", "#.#", "#.#", "#.#", ".#."),
    "W": ("#.#", "#.#", "###", "###", "#.#"), "X": ("#.#", "#.#", ".#.", "#.#", "#.#"),
    "Y": ("#.#", "#.#", ".#.", ".#.", ".#."), "Z": ("###", "..#", ".#.", "#..", "###"),
    "0": ("###", "#.#", "#.#", "#.#", "###"), "1": (".#.", "##.", ".#.", ".#.", "###"),
    "2": ("###", "..#", "###", "#..", "###"), "3": ("###", "..#", "###", "..#", "###"),
    "4": ("#.#", "#.#", "###", "..#", "..#"), "5": ("###", "#..", "###", "..#", "###"),
    "6": ("###", "#..", "###", "#.#", "###"), "7": ("###", "..#", "..#", "..#", "..#"),
    "8": ("###", "#.#", "###", "#.#", "###"), "9": ("###", "#.#", "###", "..#", "###"),
}

WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)
OUTLINE = (110, 110, 110, 255)
FOLD = (205, 205, 205, 255)


def table_icons():
    """{icon name: group} of the file-type table, in table order."""
    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    rows = re.findall(r'\{L"(\w+)", L"(\w+)", (\d)\}', text)
    if not rows:
        sys.exit("make-type-icons: no file-type rows in " + TABLE)
    icons = {}
    for _, icon, group in rows:
        icons.setdefault(icon, int(group))
    return icons


def render(name, group, size):
    """Rows of (r, g, b, a), top row first."""
    px = [[CLEAR] * size for _ in range(size)]
    # the page: 3/4 of the width, the full height less a margin, the top right corner folded
    margin = max(1, size // 16)
    left, right = size // 8, size - size // 8 - 1
    top, bottom = margin, size - margin - 1
    fold = max(3, size // 4)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            dx = x - (right - fold)  # columns into the folded corner
            dy = y - top
            if dx > 0 and dy < dx:
                if dy == dx - 1:
                    px[y][x] = OUTLINE  # the fold's edge
                continue
            edge = x in (left, right) or y in (top, bottom)
            fold_part = dx >= 0 and dy <= fold and (dx == 0 or dy == fold)
            inside_fold = dx > 0 and dy < fold and dy >= dx
            px[y][x] = OUTLINE if edge or fold_part else (FOLD if inside_fold else WHITE)
    # the band across the lower half, wider than the page so that it reads at 16 pixels
    colour = GROUP_COLOURS.get(group, GROUP_COLOURS[0]) + (255,)
    band_top, band_bottom = size * 9 // 20, size * 17 // 20
    band_left, band_right = max(0, left - size // 16), min(size - 1, right + size // 16)
    for y in range(band_top, band_bottom):
        for x in range(band_left, band_right + 1):
            px[y][x] = colour
    # the name in white capitals, at the largest whole scale that fits the band
    text = name.upper()
    columns = len(text) * 4 - 1
    pad = 1 if size >= 32 else 0  # 16 pixels have no room for a padding
    width = band_right - band_left + 1 - 2 * pad
    height = band_bottom - band_top - 2 * pad
    scale = min(width // columns, height // 5)
    if scale >= 1:
        x0 = band_left + pad + (width - columns * scale) // 2
        y0 = band_top + pad + (height - 5 * scale) // 2
        for i, ch in enumerate(text):
            glyph = FONT.get(ch)
            if glyph is None:
                continue
            for gy, line in enumerate(glyph):
                for gx, cell in enumerate(line):
                    if cell != "#":
                        continue
                    for y in range(y0 + gy * scale, y0 + (gy + 1) * scale):
                        for x in range(x0 + (i * 4 + gx) * scale, x0 + (i * 4 + gx + 1) * scale):
                            px[y][x] = WHITE
    return px


def bitmap_entry(rows):
    """A 32-bit icon image: BITMAPINFOHEADER of double height, BGRA bottom-up, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_entry(rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icon_file(name, group):
    images = []
    for size in SIZES:
        rows = render(name, group, size)
        images.append((size, png_entry(rows) if size >= 256 else bitmap_entry(rows)))
    data = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in images:
        side = size if size < 256 else 0  # 0 stands for 256
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for _, image in images:
        data += image
    return bytes(data)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, group in table_icons().items():
        write_if_changed(os.path.join(out, name + ".ico"), icon_file(name, group))
    with open(PROGRAM_ICON, "rb") as f:
        write_if_changed(os.path.join(out, "Pixelnest.ico"), f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
