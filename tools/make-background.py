#!/usr/bin/env python3
"""Draws the picture of the empty main window (data/background.png): the program's emblem,
three coloured pixels resting in a nest, faint and large in the middle of a dark field whose
edge is the default view colour 0x202020, so that the picture meets the window's own
background without a seam. 24-bit PNG, 800 x 600.

  tools/make-background.py [OUTPUT.png]
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "data", "background.png")
WIDTH, HEIGHT = 800, 600
EDGE = (0x20, 0x20, 0x20)  # the default clrBkgnd
SAMPLES = 3  # per axis and pixel, for the emblem's edges
EMBLEM = 220  # side of the emblem's square in pixels
STRENGTH = 0.22  # how far the emblem's colours show through the field
BAYER = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))  # against banding


def emblem_at(x, y):
    """(r, g, b) of the emblem at unit coordinates inside its square, or None."""
    cells = ((0.405, 0.20, (255, 236, 150)), (0.29, 0.42, (255, 150, 70)),
             (0.52, 0.42, (245, 110, 160)))
    for cx, cy, rgb in cells:
        if cx <= x < cx + 0.19 and cy <= y < cy + 0.19:
            return rgb
    dx, dy = (x - 0.5) / 0.40, (y - 0.50) / 0.32
    outer = dx * dx + dy * dy <= 1.0
    dx2, dy2 = (x - 0.5) / 0.30, (y - 0.50) / 0.20
    inner = dx2 * dx2 + dy2 * dy2 <= 1.0
    if y >= 0.55 and outer and not inner:
        stripe = int((x + y) * 14) % 2
        return (150, 95, 45) if stripe else (120, 72, 32)
    return None


def field_at(px, py):
    """The field: a soft light in the middle that falls to EDGE well before the border."""
    dx = (px + 0.5 - WIDTH / 2) / (WIDTH / 2)
    dy = (py + 0.5 - HEIGHT / 2) / (HEIGHT / 2)
    d = min(1.0, (dx * dx + dy * dy) ** 0.5 / 0.85)
    lift = 14 * (1.0 - d) ** 2
    return tuple(c + lift for c in EDGE)


def render():
    left = (WIDTH - EMBLEM) // 2
    top = (HEIGHT - EMBLEM) // 2
    rows = []
    for py in range(HEIGHT):
        row = bytearray([0])  # filter type: none
        for px in range(WIDTH):
            base = field_at(px, py)
            r, g, b = base
            if left <= px < left + EMBLEM and top <= py < top + EMBLEM:
                acc = [0.0, 0.0, 0.0]
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        c = emblem_at((px - left + (sx + 0.5) / SAMPLES) / EMBLEM,
                                      (py - top + (sy + 0.5) / SAMPLES) / EMBLEM)
                        c = base if c is None else tuple(
                            f + (e - f) * STRENGTH for f, e in zip(base, c))
                        for i in range(3):
                            acc[i] += c[i]
                n = SAMPLES * SAMPLES
                r, g, b = (a / n for a in acc)
            # less than half a step either way: the plain edge stays exactly EDGE
            dither = (BAYER[py % 4][px % 4] + 0.5) / 16 - 0.5
            row += bytes(int(c + dither + 0.5) for c in (r, g, b))
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)  # 8-bit RGB
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
           chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
