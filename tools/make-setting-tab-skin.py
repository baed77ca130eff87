#!/usr/bin/env python3
"""Draws the tab strips of the settings dialog's tab column (data/skin2/settingtab.png and
settingtab_on.png): four frames side by side (normal, hovered, pressed, disabled) of one tab;
"_on" is the look of the selected tab (button state 1). The skin writes the label on it.
32-bit PNG.

  tools/make-setting-tab-skin.py [OUTPUT_FOLDER]
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "data", "skin2")
W, H = 120, 32  # one frame

_spec = importlib.util.spec_from_file_location(
    "select_folder_skin", os.path.join(HERE, "make-select-folder-skin.py"))
_mod = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_mod)
png = _mod.png

# (fill, edge) per state; None leaves the frame transparent
NORMAL = [None, ((0xDD, 0xE8, 0xF8), (0x7D, 0xA2, 0xCE)),
          ((0xC2, 0xD5, 0xF2), (0x56, 0x7D, 0xB0)), None]
SELECTED = [((0xFF, 0xFF, 0xFF), (0x56, 0x7D, 0xB0))] * 3 + [None]


def frame(look):
    rows = [[(0, 0, 0, 0)] * W for _ in range(H)]
    if look:
        fill, edge = look
        for y in range(1, H - 1):
            for x in range(1, W - 1):
                on_edge = x in (1, W - 2) or y in (1, H - 2)
                rows[y][x] = (edge if on_edge else fill) + (255,)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, looks in (("settingtab.png", NORMAL), ("settingtab_on.png", SELECTED)):
        frames = [frame(look) for look in looks]
        rows = [sum((f[y] for f in frames), []) for y in range(H)]
        png(os.path.join(out, name), W * 4, H, rows)


if __name__ == "__main__":
    main()
