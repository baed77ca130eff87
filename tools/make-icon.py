#!/usr/bin/env python3
"""Draws the program icon (resources/Pixelnest.ico): three coloured pixels resting in a
nest on a blue rounded square, at 16, 24, 32 and 48 pixels, 32-bit with alpha.

  tools/make-icon.py [OUTPUT.ico]
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "resources", "Pixelnest.ico")
SIZES = (16, 24, 32, 48)
SAMPLES = 4  # per axis and pixel


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin, 1.0 - margin
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """(r, g, b, a) of the picture at unit coordinates (y grows downwards)."""
    # three coloured pixels stacked like eggs above the nest
    cells = ((0.405, 0.20, (255, 236, 150)), (0.29, 0.42, (255, 150, 70)),
             (0.52, 0.42, (245, 110, 160)))
    for cx, cy, rgb in cells:
        if cx <= x < cx + 0.19 and cy <= y < cy + 0.19:
            return rgb + (255,)
    # the nest: a bowl band below the pixels
    dx, dy = (x - 0.5) / 0.40, (y - 0.50) / 0.32
    outer = dx * dx + dy * dy <= 1.0
    dx2, dy2 = (x - 0.5) / 0.30, (y - 0.50) / 0.20
    inner = dx2 * dx2 + dy2 * dy2 <= 1.0
    if y >= 0.55 and outer and not inner:
        stripe = int((x + y) * 14) % 2
        return ((150, 95, 45) if stripe else (120, 72, 32)) + (255,)
    if inside_rounded_square(x, y, 0.04, 0.18):
        t = y
        r = int(60 * (1 - t) + 25 * t)
        g = int(125 * (1 - t) + 55 * t)
        b = int(215 * (1 - t) + 120 * t)
        return (r, g, b, 255)
    return (0, 0, 0, 0)


def render(size):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                           (py + (sy + 0.5) / SAMPLES) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] // n
            if acc[3]:
                row.append((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], alpha))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    images = [icon_image(s) for s in SIZES]
    data = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        data += image
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
