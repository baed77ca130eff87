#!/usr/bin/env python3
"""Draws the default skin (data/skin2): the images of the main window's buttons, bars,
panels, page slider and show-mode indicator, as 32-bit PNG files with alpha, and the
main window's skin file "skin.xml" that places them.

  tools/make-skin.py [OUTPUT_FOLDER]      (default: data/skin2)

Sizes follow the skin toolkit's rules: a button or slider thumb is a strip of four frames
side by side (normal, hovered, pressed, disabled), so its width is a multiple of 4; a
frame image ("frame", "fillframe", "hframe") has sides that are multiples of 3. Texts
shown in the bars and panels, which fade in and out, sit on opaque pixels.

The shapes are drawn in pixel coordinates with 4 x 4 samples per pixel; only the standard
library is used (PNG through zlib).
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "data", "skin2")
SAMPLES = 4

# Colours (r, g, b).
BAR = (0x2B, 0x2B, 0x2E)          # title and control bar
BAR_INACTIVE = (0x3A, 0x3A, 0x3D)
PANEL = (0x26, 0x26, 0x29)        # panels over the canvas
ICON = (0xD8, 0xD8, 0xD8)
ICON_HOVER = (0xFF, 0xFF, 0xFF)
ICON_DISABLED = (0x6E, 0x6E, 0x6E)
ACCENT = (0x4A, 0x9E, 0xFF)
CLOSE_HOVER = (0xE8, 0x11, 0x23)
WHITE = (0xFF, 0xFF, 0xFF)


# ---- shapes: predicates over a point (x, y) in pixels -------------------------------------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w / 2) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= (r + w / 2) ** 2


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y):
                t = (y - ay) / (by - ay)
                if x < ax + t * (bx - ax):
                    result = not result
        return result
    return inside


def segment(ax, ay, bx, by, w):
    """A stroke of width w between two points with round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= (w / 2) ** 2
    return inside


def polyline(points, w):
    parts = [segment(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return union(*parts)


def arc(cx, cy, r, w, start, end):
    """A stroke along a circle from angle start to end (degrees, clockwise from east)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        s, e = start % 360, end % 360
        return s <= a <= e if s <= e else a >= s or a <= e
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def moved(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


# ---- canvas --------------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # premultiplied

    def fill(self, shape, rgb, alpha=255, box=None):
        """Paints the shape in the colour (alpha 0-255) over what is there."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        n = SAMPLES * SAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                a = alpha / 255.0 * hits / n
                p = self.px[py * self.width + px]
                for i in range(3):
                    p[i] = rgb[i] * a + p[i] * (1 - a)
                p[3] = a * 255 + p[3] * (1 - a)

    def blit(self, other, dx, dy):
        for y in range(other.height):
            for x in range(other.width):
                self.px[(y + dy) * self.width + x + dx] = list(other.px[y * other.width + x])

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                r, g, b, a = self.px[y * self.width + x]
                if a > 0:
                    r, g, b = (min(255, int(round(c * 255 / a))) for c in (r, g, b))
                else:
                    r = g = b = 0
                raw += bytes((r, g, b, min(255, int(round(a)))))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def strip(width, height, draw):
    """A four-frame strip; draw(canvas, state) paints one frame (0 normal, 1 hovered,
    2 pressed, 3 disabled)."""
    out = Canvas(width * 4, height)
    for state in range(4):
        frame = Canvas(width, height)
        draw(frame, state)
        out.blit(frame, state * width, 0)
    return out


# ---- buttons -------------------------------------------------------------------------------

def icon_colour(state, lit=False):
    if state == 3:
        return ICON_DISABLED
    if lit:
        return ACCENT
    return ICON_HOVER if state in (1, 2) else ICON


def tool_button(glyph, size=36, lit=False):
    """A button of the control bar: a glyph over a rounded hover plate."""
    def draw(c, state):
        if state == 1:
            c.fill(rrect(2, 2, size - 2, size - 2, 5), WHITE, 36)
        elif state == 2:
            c.fill(rrect(2, 2, size - 2, size - 2, 5), WHITE, 64)
        if lit and state != 3:
            c.fill(rrect(2, size - 5, size - 2, size - 2, 1.5), ACCENT, 255)
        shift = 1 if state == 2 else 0
        glyph(c, size / 2, size / 2 + shift, icon_colour(state, lit))
    return strip(size, size, draw)


def caption_button(glyph, close=False, inactive=False, width=46, height=32):
    """A window button of the title bar."""
    def draw(c, state):
        if state == 1:
            c.fill(rect(0, 0, width, height), CLOSE_HOVER if close else WHITE, 255 if close else 32)
        elif state == 2:
            c.fill(rect(0, 0, width, height), CLOSE_HOVER if close else WHITE, 200 if close else 56)
        colour = ICON_DISABLED if state == 3 or (inactive and state == 0) else (
            WHITE if state in (1, 2) else ICON)
        glyph(c, width / 2, height / 2, colour)
    return strip(width, height, draw)


def side_button(direction, width=48, height=120):
    """The big arrows at the sides of the canvas."""
    def draw(c, state):
        plate = {0: 0, 1: 110, 2: 150, 3: 0}[state]
        if plate:
            c.fill(rrect(2, 0, width - 2, height, 8), (0, 0, 0), plate)
        alpha = {0: 110, 1: 240, 2: 255, 3: 50}[state]
        cx, cy = width / 2, height / 2
        d = -8 * direction
        c.fill(polyline([(cx + d, cy - 18), (cx - d, cy), (cx + d, cy + 18)], 5), WHITE, alpha)
    return strip(width, height, draw)


def text_button(width=30, height=30):
    """A plate for a button with a caption (fillframe: nine 10 x 10 cells)."""
    def draw(c, state):
        fill = {0: (0x3C, 0x3C, 0x40), 1: (0x4A, 0x4A, 0x50), 2: (0x2E, 0x2E, 0x32),
                3: (0x34, 0x34, 0x36)}[state]
        c.fill(rrect(0, 0, width, height, 4), (0x58, 0x58, 0x60))
        c.fill(rrect(1, 1, width - 1, height - 1, 3), fill)
    return strip(width, height, draw)


# ---- glyphs: (canvas, centre x, centre y, colour) --------------------------------------------

W = 2.0  # stroke width


def g_open(c, x, y, col):
    c.fill(union(polygon([(x - 9, y - 7), (x - 3, y - 7), (x - 1, y - 5), (x + 9, y - 5),
                          (x + 9, y + 7), (x - 9, y + 7)])), col)
    c.fill(rect(x - 7, y - 2, x + 7, y + 5), (0, 0, 0), 90)


def g_triangle(c, x, y, col, direction, size=7):
    d = size * direction
    c.fill(polygon([(x - d, y - size), (x + d, y), (x - d, y + size)]), col)


def g_prev(c, x, y, col):
    g_triangle(c, x, y, col, -1)


def g_next(c, x, y, col):
    g_triangle(c, x, y, col, 1)


def g_prev10(c, x, y, col):
    g_triangle(c, x - 4, y, col, -1, 6)
    g_triangle(c, x + 5, y, col, -1, 6)


def g_next10(c, x, y, col):
    g_triangle(c, x - 5, y, col, 1, 6)
    g_triangle(c, x + 4, y, col, 1, 6)


def g_home(c, x, y, col):
    c.fill(rect(x - 8, y - 7, x - 6, y + 7), col)
    g_triangle(c, x + 1, y, col, -1)


def g_end(c, x, y, col):
    c.fill(rect(x + 6, y - 7, x + 8, y + 7), col)
    g_triangle(c, x - 1, y, col, 1)


def magnifier(c, x, y, col):
    c.fill(ring(x - 2, y - 2, 6, W), col)
    c.fill(segment(x + 2.5, y + 2.5, x + 8, y + 8, 3), col)


def g_zoom_in(c, x, y, col):
    magnifier(c, x, y, col)
    c.fill(union(rect(x - 5, y - 3, x + 1, y - 1), rect(x - 3, y - 5, x - 1, y + 1)), col)


def g_zoom_out(c, x, y, col):
    magnifier(c, x, y, col)
    c.fill(rect(x - 5, y - 3, x + 1, y - 1), col)


def g_rotate(direction):
    def glyph(c, x, y, col):
        if direction < 0:
            c.fill(arc(x, y + 1, 7, W, 200, 110 + 360), col)
            c.fill(polygon([(x - 11, y - 4), (x - 4, y - 4), (x - 7.5, y + 1)]), col)
        else:
            c.fill(arc(x, y + 1, 7, W, 70, 340), col)
            c.fill(polygon([(x + 11, y - 4), (x + 4, y - 4), (x + 7.5, y + 1)]), col)
    return glyph


def page(c, x0, y0, x1, y1, col, filled=False):
    if filled:
        c.fill(rect(x0, y0, x1, y1), col)
    else:
        c.fill(minus(rect(x0, y0, x1, y1), rect(x0 + W, y0 + W, x1 - W, y1 - W)), col)


def g_actual_size(c, x, y, col):
    page(c, x - 9, y - 8, x + 9, y + 8, col)
    c.fill(rect(x - 3, y - 3, x + 3, y + 3), col)


def g_fit(c, x, y, col):
    page(c, x - 9, y - 8, x + 9, y + 8, col)
    c.fill(rect(x - 5, y - 4, x + 5, y + 4), col)


def g_fit_width(c, x, y, col):
    page(c, x - 9, y - 8, x + 9, y + 8, col)
    c.fill(segment(x - 5, y, x + 5, y, W), col)
    g_triangle(c, x - 5, y, col, -1, 3)
    g_triangle(c, x + 5, y, col, 1, 3)


def g_two_pages(c, x, y, col):
    page(c, x - 10, y - 7, x - 1, y + 7, col)
    page(c, x + 1, y - 7, x + 10, y + 7, col)


def g_two_pages_dir(direction):
    def glyph(c, x, y, col):
        page(c, x - 10, y - 8, x - 1, y + 5, col, filled=direction > 0)
        page(c, x + 1, y - 8, x + 10, y + 5, col, filled=direction < 0)
        c.fill(segment(x - 5, y + 9, x + 5, y + 9, 1.5), col)
        g_triangle(c, x + 5 * direction, y + 9, col, direction, 2.5)
    return glyph


def g_one_page(c, x, y, col):
    page(c, x - 6, y - 8, x + 6, y + 8, col)


def g_stretch_small(c, x, y, col):
    c.fill(rect(x - 3, y - 3, x + 3, y + 3), col)
    for dx, dy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        c.fill(segment(x + 5 * dx, y + 5 * dy, x + 9 * dx, y + 9 * dy, W), col)


def g_pin(c, x, y, col):
    c.fill(rect(x - 5, y - 8, x + 5, y - 6), col)
    c.fill(rect(x - 3, y - 6, x + 3, y + 1), col)
    c.fill(rect(x - 7, y + 1, x + 7, y + 3), col)
    c.fill(segment(x, y + 3, x, y + 9, 1.5), col)


def g_update(c, x, y, col):
    """An arrow down onto a tray, in the accent colour: a newer version is offered."""
    c.fill(segment(x, y - 8, x, y + 1, 2.5), ACCENT)
    c.fill(polygon([(x - 6, y - 1), (x + 6, y - 1), (x, y + 5)]), ACCENT)
    c.fill(rect(x - 8, y + 7, x + 8, y + 9), col)


def g_pages(c, x, y, col):
    for dx in (-6, 1):
        for dy in (-6, 1):
            c.fill(rect(x + dx, y + dy, x + dx + 5, y + dy + 5), col)


def g_bookmark(c, x, y, col):
    c.fill(polygon([(x - 6, y - 9), (x + 6, y - 9), (x + 6, y + 9), (x, y + 4), (x - 6, y + 9)]),
           col)


def g_slideshow(c, x, y, col):
    c.fill(ring(x, y, 8.5, W), col)
    g_triangle(c, x + 1, y, col, 1, 4.5)


def g_info(c, x, y, col):
    c.fill(ring(x, y, 8.5, W), col)
    c.fill(rect(x - 1, y - 2, x + 1, y + 5), col)
    c.fill(circle(x, y - 5, 1.4), col)


def g_menu(c, x, y, col):
    for dy in (-5, 0, 5):
        c.fill(rect(x - 7, y + dy - 1, x + 7, y + dy + 1), col)


def g_store(c, x, y, col):
    c.fill(segment(x, y - 8, x, y + 3, W), col)
    c.fill(polyline([(x - 5, y - 2), (x, y + 3), (x + 5, y - 2)], W), col)
    c.fill(rect(x - 8, y + 6, x + 8, y + 8), col)


def g_edit(c, x, y, col):
    c.fill(segment(x - 6, y + 6, x + 6, y - 6, 3), col)
    c.fill(polygon([(x - 8, y + 8), (x - 7, y + 4), (x - 4, y + 7)]), col)


def g_fullscreen(c, x, y, col):
    for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        cx, cy = x + 6 * sx, y + 5 * sy
        c.fill(segment(cx, cy, cx - 4 * sx, cy, 1.5), col)
        c.fill(segment(cx, cy, cx, cy - 4 * sy, 1.5), col)


def g_minimize(c, x, y, col):
    c.fill(rect(x - 5, y, x + 5, y + 1), col)


def g_maximize(c, x, y, col):
    c.fill(minus(rect(x - 5, y - 5, x + 5, y + 5), rect(x - 4, y - 4, x + 4, y + 4)), col)


def g_restore(c, x, y, col):
    c.fill(minus(rect(x - 5, y - 3, x + 3, y + 5), rect(x - 4, y - 2, x + 2, y + 4)), col)
    c.fill(minus(rect(x - 3, y - 5, x + 5, y + 3), rect(x - 4, y - 4, x + 4, y + 4)), col)


def g_close(c, x, y, col):
    c.fill(segment(x - 5, y - 5, x + 5, y + 5, 1.2), col)
    c.fill(segment(x - 5, y + 5, x + 5, y - 5, 1.2), col)


def g_gps(c, x, y, col):
    c.fill(minus(union(circle(x, y - 3, 6), polygon([(x - 5, y), (x + 5, y), (x, y + 9)])),
                 circle(x, y - 3, 2.5)), col)


def g_sound(c, x, y, col):
    c.fill(polygon([(x - 8, y - 3), (x - 4, y - 3), (x + 1, y - 8), (x + 1, y + 8),
                    (x - 4, y + 3), (x - 8, y + 3)]), col)
    c.fill(arc(x + 1, y, 5, 1.5, 300, 60 + 360), col)


def g_copy(c, x, y, col):
    page(c, x - 7, y - 8, x + 3, y + 4, col)
    page(c, x - 3, y - 4, x + 7, y + 8, col)


def g_anim(direction):
    def glyph(c, x, y, col):
        g_triangle(c, x - 1 * direction, y, col, direction, 5)
        bx = x + 5 * direction
        c.fill(rect(min(bx, bx + 2 * direction), y - 5, max(bx, bx + 2 * direction), y + 5), col)
    return glyph


def g_anim_info(c, x, y, col):
    page(c, x - 7, y - 6, x + 5, y + 6, col)
    page(c, x - 5, y - 8, x + 7, y + 4, col)


# ---- statics ---------------------------------------------------------------------------------

def plain(width, height, rgb, alpha=255):
    c = Canvas(width, height)
    c.fill(rect(0, 0, width, height), rgb, alpha)
    return c


def panel(size=30, radius=6, rgb=PANEL, border=(0x48, 0x48, 0x50)):
    """A rounded, opaque panel for fillframe drawing (cells of size / 3)."""
    c = Canvas(size, size)
    c.fill(rrect(0, 0, size, size, radius), border)
    c.fill(rrect(1, 1, size - 1, size - 1, radius - 1), rgb)
    return c


def indicator(glyph, size=24):
    c = Canvas(size, size)
    glyph(c, size / 2, size / 2, ACCENT)
    return c


def slider_track(width=30, height=20):
    c = Canvas(width, height)
    c.fill(rrect(0, height / 2 - 2, width, height / 2 + 2, 2), (0x55, 0x55, 0x5A))
    return c


def slider_fill(width=30, height=20):
    c = Canvas(width, height)
    c.fill(rrect(0, height / 2 - 2, width, height / 2 + 2, 2), ACCENT)
    return c


def slider_thumb(width=16, height=20):
    def draw(c, state):
        rgb = {0: (0xE0, 0xE0, 0xE0), 1: WHITE, 2: ACCENT, 3: (0x70, 0x70, 0x70)}[state]
        c.fill(circle(width / 2, height / 2, 6.5), (0x20, 0x20, 0x20))
        c.fill(circle(width / 2, height / 2, 5.5), rgb)
    return strip(width, height, draw)


# ---- the image list --------------------------------------------------------------------------

def images():
    toggles = {
        "btn_lock": g_pin, "btn_stretchsmall": g_stretch_small, "btn_actualsize": g_actual_size,
        "btn_fit": g_fit, "btn_fitwidth": g_fit_width, "btn_onepage": g_one_page,
    }
    out = {}
    for name, glyph in (("btn_open", g_open), ("btn_prev", g_prev), ("btn_next", g_next),
                        ("btn_prev10", g_prev10), ("btn_next10", g_next10),
                        ("btn_home", g_home), ("btn_end", g_end), ("btn_zoomin", g_zoom_in),
                        ("btn_zoomout", g_zoom_out), ("btn_rotleft", g_rotate(-1)),
                        ("btn_rotright", g_rotate(1)), ("btn_pages", g_pages),
                        ("btn_bookmark", g_bookmark), ("btn_slideshow", g_slideshow),
                        ("btn_about", g_info), ("btn_store", g_store), ("btn_edit", g_edit),
                        ("btn_twopage", g_two_pages)):
        out[name + ".png"] = tool_button(glyph)
    for name, glyph in toggles.items():
        out[name + ".png"] = tool_button(glyph)
        out[name + "_on.png"] = tool_button(glyph, lit=True)
    out["btn_twopage_l2r.png"] = tool_button(g_two_pages_dir(1), lit=True)
    out["btn_twopage_r2l.png"] = tool_button(g_two_pages_dir(-1), lit=True)
    for name, glyph in (("btn_exifshow", g_info), ("btn_gps", g_gps), ("btn_sound", g_sound),
                        ("btn_copyexif", g_copy), ("btn_animprev", g_anim(-1)),
                        ("btn_animnext", g_anim(1)), ("btn_animinfo", g_anim_info)):
        out[name + ".png"] = tool_button(glyph, size=28)
    out["cap_menu.png"] = caption_button(g_menu, width=40)
    out["cap_lock.png"] = caption_button(g_pin, width=40)
    out["cap_lock_on.png"] = caption_button(lambda c, x, y, col: g_pin(c, x, y, ACCENT), width=40)
    out["cap_fullscreen.png"] = caption_button(g_fullscreen, width=40)
    out["cap_update.png"] = caption_button(g_update, width=40)
    out["cap_minimize.png"] = caption_button(g_minimize)
    out["cap_maximize.png"] = caption_button(g_maximize)
    out["cap_restore.png"] = caption_button(g_restore)
    out["cap_close.png"] = caption_button(g_close, close=True)
    out["cap_close_inactive.png"] = caption_button(g_close, close=True, inactive=True)
    out["side_left.png"] = side_button(-1)
    out["side_right.png"] = side_button(1)
    out["btn_text.png"] = text_button()
    out["toolbar.png"] = plain(3, 32, BAR)
    out["toolbar_inactive.png"] = plain(3, 32, BAR_INACTIVE)
    out["panel.png"] = panel()
    out["slider_track.png"] = slider_track()
    out["slider_fill.png"] = slider_fill()
    out["slider_thumb.png"] = slider_thumb()
    for index, glyph in enumerate((g_actual_size, g_fit, g_fit_width, g_two_pages_dir(1),
                                   g_two_pages_dir(-1))):
        out["showmode%d.png" % index] = indicator(glyph)
    return out


# ---- the main window's skin file -------------------------------------------------------------



def button(ident, image, align, tooltip=None, margin="0,4,0,4", extra=""):
    tip = ' Tooltip="$%s"' % tooltip if tooltip else ""
    return '<Button ID="%s" Align="%s" Image="%s" Margin="%s"%s%s/>' % (
        ident, align, image, margin, tip, extra)


def toggle(ident, name, align, tooltip, lit_states=1):
    """A toggle button: strip 1 normal, strip 2 lit (and strips 3, 4 for more states)."""
    extra = ' Image2="%s_on.png"' % name
    return button(ident, name + ".png", align, tooltip, extra=extra)


def skin_xml():
    bar = "#2B2B2E"
    caption = [
        button("CMD_MENU", "cap_menu.png", "left", "TIP_MENU", margin="0,0,0,0"),
        button("CMD_EXIT", "cap_close.png", "right", "TIP_EXIT", margin="0,0,0,0",
               extra=' Image2="cap_close_inactive.png"'),
        button("CMD_MAXIMIZE", "cap_maximize.png", "right", "TIP_MAXIMIZE", margin="0,0,0,0",
               extra=' Image2="cap_restore.png"'),
        button("CMD_MINIMIZE", "cap_minimize.png", "right", "TIP_MINIMIZE", margin="0,0,0,0"),
        button("CMD_FULLSCREEN", "cap_fullscreen.png", "right", "TIP_FULLSCREEN",
               margin="0,0,0,0"),
        button("CMD_LOCKTITLEBAR_SKINBTN", "cap_lock.png", "right", "TIP_LOCKTITLEBAR",
               margin="0,0,0,0", extra=' Image2="cap_lock_on.png"'),
        # shown by the program when an update is offered
        button("CMD_UPDATE", "cap_update.png", "right", "TIP_UPDATE", margin="0,0,0,0",
               extra=' Show="false"'),
        '<Static ID="STATIC_TITLE" Align="client" Text="" FontColor="#F0F0F0" '
        'TextFormat="left vcenter singleline endellipsis" TextMargin="8,0,8,0"/>',
    ]
    controls = [
        button("CMD_OPEN", "btn_open.png", "left", "TIP_OPEN", margin="6,4,0,4"),
        button("CMD_HOME", "btn_home.png", "left", "TIP_HOME"),
        button("CMD_PREV10", "btn_prev10.png", "left", "TIP_PREV10"),
        button("CMD_PREV", "btn_prev.png", "left", "TIP_PREV"),
        button("CMD_NEXT", "btn_next.png", "left", "TIP_NEXT"),
        button("CMD_NEXT10", "btn_next10.png", "left", "TIP_NEXT10"),
        button("CMD_END", "btn_end.png", "left", "TIP_END"),
        button("CMD_PAGESELECT", "btn_pages.png", "left", "TIP_PAGESELECT"),
        button("CMD_POPUPMENU_BOOKMARK", "btn_bookmark.png", "left", "TIP_BOOKMARK",
               extra=' MenuButton="true"'),
        button("CMD_POPUPMENU_SLIDESHOW", "btn_slideshow.png", "left", "TIP_SLIDESHOW",
               extra=' MenuButton="true"'),
        button("CMD_LOCKCONTROLBAR_SKINBTN", "btn_lock.png", "right", "TIP_LOCKCONTROLBAR",
               margin="0,4,6,4", extra=' Image2="btn_lock_on.png"'),
        button("CMD_POPUPMENU_ABOUT", "btn_about.png", "right", "TIP_ABOUT",
               extra=' MenuButton="true"'),
        button("CMD_POPUPMENU_EDIT", "btn_edit.png", "right", "TIP_EDIT"),
        button("CMD_STOREFILE", "btn_store.png", "right", "TIP_STOREFILE"),
        button("CMD_ROTATE_TO_RIGHT", "btn_rotright.png", "right", "TIP_ROTATE_RIGHT"),
        button("CMD_ROTATE_TO_LEFT", "btn_rotleft.png", "right", "TIP_ROTATE_LEFT"),
        button("CMD_ZOOM_IN", "btn_zoomin.png", "right", "TIP_ZOOM_IN"),
        button("CMD_ZOOM_OUT", "btn_zoomout.png", "right", "TIP_ZOOM_OUT"),
        toggle("CMD_FILTER_STRETCHWHENSMALL", "btn_stretchsmall", "right", "TIP_STRETCHSMALL"),
        button("CMD_TOGGLE_TWOPAGEMODE", "btn_twopage.png", "right", "TIP_TWOPAGE",
               extra=' Image2="btn_twopage_l2r.png" Image3="btn_twopage_r2l.png"'),
        toggle("CMD_TOGGLE_ONEPAGEMODE", "btn_onepage", "right", "TIP_ONEPAGE"),
        toggle("CMD_SHOWMODE_FITWIDTH", "btn_fitwidth", "right", "TIP_FITWIDTH"),
        toggle("CMD_SHOWMODE_STRETCH", "btn_fit", "right", "TIP_FIT"),
        toggle("CMD_SHOWMODE_NONE", "btn_actualsize", "right", "TIP_ACTUALSIZE"),
        '<Static ID="STATIC_SHOWMODE" Align="right" Image="showmode0.png" '
        'Image2="showmode1.png" Image3="showmode2.png" Image4="showmode3.png" '
        'Image5="showmode4.png" Margin="8,10,8,10"/>',
    ]
    # The page slider has a row of its own above the buttons, centred; the main window
    # sets its width from the page count.
    controls.insert(0, '<Static Align="top" Height="22">'
                    '<Slider ID="SLIDER_MAIN" Align="top_center" Width="120" Height="20" '
                    'Image="slider_track.png" ImageFill="slider_fill.png" ImageType="hframe" '
                    'ThumbImage="slider_thumb.png" Min="0" Max="0" Margin="0,2,0,0"/></Static>')
    panel_text = 'FontColor="#E8E8E8" TextFormat="left wordbreak" TextMargin="10,8,10,8"'
    # The information panel's text is markup (one "label: value<br/>" row per item).
    info_text = panel_text + ' HtmlText="true"'
    canvas = [
        '<Static ID="STATIC_OVERLAY_FILEINFO" Align="lefttop" Width="400" Height="24" '
        'Color="#202020" Alpha="200" FontColor="#E8E8E8" TextFormat="left vcenter singleline '
        'endellipsis" TextMargin="8,0,8,0" Margin="8,8,0,0" Show="false"/>',
        button("CMD_SIDEBTN_LEFT", "side_left.png", "leftcenter", "TIP_PREV", margin="4,0,0,0"),
        button("CMD_SIDEBTN_RIGHT", "side_right.png", "rightcenter", "TIP_NEXT",
               margin="0,0,4,0"),
        '<Static ID="STATIC_EXIFINFO1" Align="lefttop" Width="300" Height="400" '
        'Image="panel.png" ImageType="fillframe" Margin="8,8,0,0" %s Show="false">'
        '%s%s%s%s</Static>' % (
            info_text,
            button("CMD_EXIFSHOW_TOGGLE", "btn_exifshow.png", "righttop", "TIP_EXIF",
                   margin="0,4,4,0"),
            button("CMD_COPY_EXIFINFO", "btn_copyexif.png", "rightbottom", "TIP_COPY_EXIF",
                   margin="0,0,4,4"),
            button("CMD_LAUNCH_GPSLOCATION", "btn_gps.png", "rightbottom", "TIP_GPS",
                   margin="0,0,36,4"),
            button("CMD_PLAY_SOUNDNSHOT", "btn_sound.png", "rightbottom", "TIP_SOUND",
                   margin="0,0,68,4")),
        '<Static ID="STATIC_EXIFINFO2" Align="lefttop" Width="260" Height="340" '
        'Image="panel.png" ImageType="fillframe" Margin="8,8,0,0" FontSize="-11" %s '
        'Show="false"/>' % info_text,
        '<Static ID="STATIC_METAINFOPANEL" Align="righttop" Width="320" Height="240" '
        'Image="panel.png" ImageType="fillframe" Margin="0,8,8,0" Padding="6,6,6,6" '
        'Show="false"><Static ID="STATIC_METAINFO" Align="client" %s/></Static>' % panel_text,
        '<Static ID="STATIC_ZOOMPANEL" Align="rightbottom" Width="172" Height="132" '
        'Image="panel.png" ImageType="fillframe" Margin="0,0,8,8" Show="false">'
        '<CustomZoomControl ID="STATIC_ZOOM" Align="center" Width="160" Height="120"/>'
        '</Static>',
        '<Static ID="STATIC_ANIMINFOPANEL" Align="leftbottom" Width="220" Height="40" '
        'Image="panel.png" ImageType="fillframe" Margin="8,0,0,8" Show="false">'
        '%s%s%s<Static ID="STATIC_ANIMINFO" Align="client" FontColor="#E8E8E8" '
        'TextFormat="hcenter vcenter singleline"/></Static>' % (
            button("CMD_ANIM_PREV", "btn_animprev.png", "left", "TIP_ANIM_PREV",
                   margin="6,6,0,6"),
            button("CMD_SHOWHIDE_ANIMINFO", "btn_animinfo.png", "right", "TIP_ANIM_INFO",
                   margin="0,6,6,6"),
            button("CMD_ANIM_NEXT", "btn_animnext.png", "right", "TIP_ANIM_NEXT",
                   margin="0,6,0,6")),
        # Two message panels: the centred one, and the one at the top for users who
        # want the middle of the page kept free (bNoCenterMessage2).
        '<Static ID="STATIC_MESSAGEPANEL1" Align="center" Width="360" Height="56" '
        'Image="panel.png" ImageType="fillframe" FontColor="#FFFFFF" FontSize="-15" '
        'TextFormat="hcenter vcenter singleline endellipsis" TextMargin="12,0,12,0" '
        'Show="false"/>'
        '<Static ID="STATIC_MESSAGEPANEL2" Align="top_center" Width="360" Height="44" '
        'Image="panel.png" ImageType="fillframe" Margin="0,16,0,0" FontColor="#FFFFFF" '
        'TextFormat="hcenter vcenter singleline endellipsis" TextMargin="12,0,12,0" '
        'Show="false"/>',
    ]
    for side, prev_id, next_id in ((1, "BTN_PREVPATH1", "BTN_NEXTPATH1"),
                                   (2, "BTN_PREVPATH2", "BTN_NEXTPATH2")):
        canvas.append(
            '<Static ID="STATIC_ASKNEXTACTION_PANEL%d" Align="%s" Width="300" Height="110" '
            'Image="panel.png" ImageType="fillframe" Margin="24,0,24,0" Show="false">'
            '<Static ID="STATIC_ASKNEXTACTION%d" Align="top" Height="56" FontColor="#FFFFFF" '
            'TextFormat="hcenter vcenter wordbreak" TextMargin="10,6,10,0"/>'
            '<Button ID="%s" Align="left" Image="btn_text.png" ImageType="fillframe" '
            'Width="130" Height="34" Text="$ASK_PREVFOLDER" FontColor="#FFFFFF" '
            'TextFormat="hcenter vcenter singleline" Margin="12,8,0,12"/>'
            '<Button ID="%s" Align="right" Image="btn_text.png" ImageType="fillframe" '
            'Width="130" Height="34" Text="$ASK_NEXTFOLDER" FontColor="#FFFFFF" '
            'TextFormat="hcenter vcenter singleline" Margin="0,8,12,12"/></Static>' % (
                side, "leftcenter" if side == 1 else "rightcenter", side, prev_id, next_id))
    canvas.append('<Static ID="STATIC_SLIDER_TOOLTIP" Align="fixed" Left="0" Top="0" '
                  'Width="80" Height="24" Color="#3C3C40" FontColor="#FFFFFF" '
                  'TextFormat="hcenter vcenter singleline" Show="false"/>')

    frame_colour = "#3A6EA5"
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- The main window\'s default skin. Written by tools/make-skin.py; edit the',
        '     script, not this file. -->',
        '<XSkin>',
        '<Head>',
        '<WindowSize Width="1024" Height="768"/>' if False else '',
        '</Head>',
        '<Body Color="#202020">',
        '<Static ID="STATIC_FRAME_T" Align="top" Height="3" Color="%s" NcHitTest="HTTOP"/>'
        % frame_colour,
        '<Static ID="STATIC_FRAME_B" Align="bottom" Height="3" Color="%s" NcHitTest="HTBOTTOM"/>'
        % frame_colour,
        '<Static ID="STATIC_FRAME_L" Align="left" Width="3" Color="%s" NcHitTest="HTLEFT"/>'
        % frame_colour,
        '<Static ID="STATIC_FRAME_R" Align="right" Width="3" Color="%s" NcHitTest="HTRIGHT"/>'
        % frame_colour,
        '<Static ID="STATIC_THINFRAME_T" Align="top" Height="1" Color="#505055"/>',
        '<Static ID="STATIC_THINFRAME_B" Align="bottom" Height="1" Color="#505055"/>',
        '<Static ID="STATIC_THINFRAME_L" Align="left" Width="1" Color="#505055"/>',
        '<Static ID="STATIC_THINFRAME_R" Align="right" Width="1" Color="#505055"/>',
        '<Static ID="STATIC_SYSTEMPANEL" Align="top" Height="32">',
        '<Static ID="STATIC_CAPTIONBAR" Align="client" Color="%s" NcHitTest="HTCAPTION">'
        % frame_colour,
        '<Static ID="STATIC_CAPTIONBAR_TOP" Align="top" Height="1" Color="#FFFFFF" Alpha="60"/>',
    ] + caption + [
        '</Static>',
        '</Static>',
        '<Static ID="STATIC_CONTROLPANEL" Align="bottom" Height="66">',
        '<Static ID="STATIC_TOOLBAR" Align="client" Image="toolbar.png" '
        'Image2="toolbar_inactive.png" ImageType="stretch" Color="%s">' % bar,
    ] + controls + [
        '</Static>',
        '</Static>',
        '<Static ID="STATIC_CANVAS" Align="client" Color="#202020">',
    ] + canvas + [
        '</Static>',
        '</Body>',
        '</XSkin>',
    ]
    return "\n".join(line for line in lines if line) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(folder, exist_ok=True)
    for name, canvas in sorted(images().items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(canvas.png())
    with open(os.path.join(folder, "skin.xml"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(skin_xml())
    return 0


if __name__ == "__main__":
    sys.exit(main())
