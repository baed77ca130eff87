#!/usr/bin/env bash
# Times our resize and sharpen (ipp_bench, x86_64 build under wine64) against native peers
# on the same 6000 x 4000 image: Pillow (python3-pil) and libvips (libvips-tools) through
# tools/bench/peers.py, both sides alternately in one process pair (tools/bench/alternate.py).
# Every row says what each side does; the ratio is ours / peer (median; minimums beside).
# usage: tools/bench/ipp-bench.sh [runs]
#
# Same work: Pillow widens its Lanczos and cubic kernels by the reduction factor (25 and
# 17 taps per axis for 6000 -> 1620) while ours interpolate at their own width (6 and 4
# taps), so the same-work rows time Pillow making the same passes at its kernels' own
# width (two single-axis resizes at scale 1, each box shifted by a quarter pixel so that
# Pillow filters instead of cropping; its horizontal pass then reads only the columns it
# needs, less memory than a real reduction reads); an estimate row scales its widened
# time by the tap ratio instead. Its BOX filter and our super-sampling compute the same
# area average; the sharpen's same-work peer is libvips' integer 3 x 3 convolution,
# Pillow's SHARPEN a float filter. Threads are matched: both sides one thread where a
# ratio is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-9}
bash "$here/tools/build.sh" x64 --target ipp_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$here" "$B" "$work" "$runs" <<'PYEOF'
import sys
here, B, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.path.insert(0, here + "/tools/bench")
from alternate import Ours, Table, alternate, timed
import peers

ppm = work + "/bench.ppm"
ours = Ours(here, B + "/tools/bench/ipp_bench.exe",
            ["--serve", "--write-ppm", "Z:" + ppm.replace("/", "\\")])
ours.run("ping")  # the image is written
pil_version, pil = peers.pillow_ops(ppm)
vips_version, conv = peers.vipsconv_op(ppm, 1)
t = Table("6000x4000 24-bit; ours: x86_64 build under wine64; peers native: %s; %s"
          % (pil_version, vips_version), runs)
# Pillow's kernels at this reduction (3.7 on both axes) span 25 (Lanczos) and 17 (cubic)
# taps per output sample against 6 and 4 at their own width.
taps = {"lanczos": 6 / 25, "cubic": 4 / 17}
for name, ours_what, peer_name in (
        ("lanczos", "Lanczos-3 (6 taps) to 1620x1080, both passes, 1 thread", "LANCZOS"),
        ("cubic", "cubic (4 taps) to 1620x1080, both passes, 1 thread", "BICUBIC")):
    key = name + "_1620x1080_1t"
    o, p = alternate(lambda: ours.run(key), lambda: timed(pil[name + "_same_taps"]), runs)
    t.row(name + " -> 1620x1080", ours_what,
          "Pillow %s at its own width (%d taps), the same two passes, 1 thread: same work"
          % (peer_name, 6 if name == "lanczos" else 4), o, p, "<= 0.25")
    o, p = alternate(lambda: ours.run(key), lambda: timed(pil[name + "_widened"]), runs)
    t.row(name + " -> 1620x1080", ours_what,
          "Pillow %s widened to %d taps, 1 thread: different work" %
          (peer_name, 25 if name == "lanczos" else 17), o, p)
    t.row(name + " -> 1620x1080", ours_what,
          "the row above's Pillow times x %s taps: an estimate of the same work" %
          ("6/25" if name == "lanczos" else "4/17"), o, [x * taps[name] for x in p])
    t.ours_only(name + " -> 1620x1080", ours_what.replace("1 thread", "all threads") +
                " (no same-work peer at this thread count)",
                [ours.run(name + "_1620x1080_mt") for _ in range(runs)], "<= 25 ms")
o, p = alternate(lambda: ours.run("super_800x533_1t"), lambda: timed(pil["box_800x533"]), runs)
t.row("super-sampling -> 800x533", "area average to 800x533, 1 thread",
      "Pillow BOX to 800x533 (the same area average), 1 thread: same work", o, p, "<= 0.25")
t.ours_only("super-sampling -> 800x533", "area average to 800x533, all threads "
            "(no same-work peer at this thread count)",
            [ours.run("super_800x533_mt") for _ in range(runs)], "<= 25 ms")
o, p = alternate(lambda: ours.run("sharpen_1t"), lambda: timed(conv), runs)
t.row("sharpen 3x3", "integer 3x3 sharpen of the interior, 1 thread",
      "libvips conv, integer 3x3, 1 thread, output computed and not stored: same work",
      o, p, "<= 0.25")
o, p = alternate(lambda: ours.run("sharpen_1t"), lambda: timed(pil["sharpen_float"]), runs)
t.row("sharpen 3x3", "integer 3x3 sharpen of the interior, 1 thread",
      "Pillow SHARPEN, float 3x3, 1 thread: different work", o, p)
t.end()
ours.close()
PYEOF
