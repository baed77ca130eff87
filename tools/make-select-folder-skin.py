#!/usr/bin/env python3
"""Draws the button strips of the folder chooser's side panel (data/skin2/select_folder_*.png):
one strip per shortcut (desktop, computer, documents, pictures) and look (classic, and "10"
for the flat look of Windows 10 and later), each four frames side by side: normal, hovered,
pressed, disabled. A frame is a transparent field with the shortcut's small picture at the
top; the skin writes the label under it. 32-bit PNG.

  tools/make-select-folder-skin.py [OUTPUT_FOLDER]
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "data", "skin2")
W, H = 88, 58  # one frame
LOOKS = {
    # name suffix: (hover fill, hover edge, pressed fill, pressed edge, rounded)
    "": ((0xDD, 0xE8, 0xF8), (0x7D, 0xA2, 0xCE), (0xC2, 0xD5, 0xF2), (0x56, 0x7D, 0xB0), True),
    "_10": ((0xE5, 0xF3, 0xFF), (0xCC, 0xE8, 0xFF), (0xCC, 0xE8, 0xFF), (0x99, 0xD1, 0xFF), False),
}


def png(path, width, height, pixels):
    """Writes RGBA rows (lists of (r, g, b, a))."""
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def glyph(kind):
    """The 24 x 24 picture as a dict (x, y) -> (r, g, b)."""
    g = {}

    def rect(x0, y0, x1, y1, rgb):
        for y in range(y0, y1):
            for x in range(x0, x1):
                g[(x, y)] = rgb

    def frame(x0, y0, x1, y1, rgb):
        rect(x0, y0, x1, y0 + 1, rgb)
        rect(x0, y1 - 1, x1, y1, rgb)
        rect(x0, y0, x0 + 1, y1, rgb)
        rect(x1 - 1, y0, x1, y1, rgb)

    dark = (0x30, 0x40, 0x58)
    if kind == "desktop":  # a monitor on its foot
        rect(2, 3, 22, 17, (0x3C, 0x8D, 0xDE))
        frame(1, 2, 23, 18, dark)
        rect(10, 18, 14, 21, dark)
        rect(6, 21, 18, 22, dark)
    elif kind == "computer":  # a tower beside a small screen
        rect(2, 5, 14, 15, (0x6F, 0xB5, 0xF0))
        frame(1, 4, 15, 16, dark)
        rect(6, 16, 10, 19, dark)
        rect(17, 3, 23, 22, (0xB8, 0xC0, 0xCC))
        frame(16, 2, 23, 22, dark)
        rect(18, 5, 22, 6, dark)
    elif kind == "document":  # a page with lines of text
        rect(5, 2, 20, 22, (0xFF, 0xFF, 0xFF))
        frame(4, 1, 20, 23, dark)
        for y in (6, 9, 12, 15, 18):
            rect(7, y, 17, y + 1, (0x70, 0x80, 0x98))
    else:  # picture: a frame with a hill and the sun
        rect(2, 4, 22, 20, (0x9C, 0xD4, 0xF6))
        for x in range(2, 22):
            top = 19 - min(x - 2, 21 - x) // 2
            rect(x, max(top, 11), x + 1, 20, (0x4C, 0xA0, 0x48))
        rect(15, 7, 19, 11, (0xFF, 0xCC, 0x33))
        frame(1, 3, 23, 21, dark)
    return g


def frame_pixels(kind, look, state):
    hover_fill, hover_edge, press_fill, press_edge, rounded = LOOKS[look]
    rows = [[(0, 0, 0, 0)] * W for _ in range(H)]
    if state in (1, 2):
        fill, edge = (hover_fill, hover_edge) if state == 1 else (press_fill, press_edge)
        for y in range(1, H - 1):
            for x in range(1, W - 1):
                corner = rounded and (x in (1, W - 2)) and (y in (1, H - 2))
                if corner:
                    continue
                on_edge = x in (1, W - 2) or y in (1, H - 2)
                rows[y][x] = (edge if on_edge else fill) + (255,)
    g = glyph(kind)
    ox, oy = (W - 24) // 2, 7 + (1 if state == 2 else 0)
    for (x, y), rgb in g.items():
        if state == 3:  # disabled: grey, lighter
            v = (rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) // 100
            rgb = ((v + 255) // 2,) * 3
        rows[oy + y][ox + x] = rgb + (255,)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for look in LOOKS:
        for kind in ("desktop", "computer", "document", "picture"):
            frames = [frame_pixels(kind, look, s) for s in range(4)]
            rows = [sum((f[y] for f in frames), []) for y in range(H)]
            png(os.path.join(out, "select_folder_%s%s.png" % (kind, look)), W * 4, H, rows)


if __name__ == "__main__":
    main()
