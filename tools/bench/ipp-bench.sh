#!/usr/bin/env bash
# Times our resize and sharpen (ipp_bench, x86_64 build under wine64) and, in the same
# run on the same 6000 x 4000 image, the peers natively: Pillow (python3-pil) and libvips
# (libvips-tools) through tools/bench/peers.py. Prints one row per measurement: our
# figure, the peer's, what the peer does, the ratio and the target.
# usage: tools/bench/ipp-bench.sh [runs]
#
# Same work: Pillow widens its Lanczos and cubic kernels by the reduction factor (25 and
# 17 taps per axis for 6000 -> 1620) while ours interpolate at their own width (6 and 4
# taps), so the same-work rows time Pillow making the same passes at its kernels' own
# width (two single-axis resizes at scale 1; its horizontal pass then reads only the
# columns it needs, less memory than a real reduction reads); an estimate row scales its
# widened time by the tap ratio instead. Its BOX filter and our super-sampling compute
# the same area average; the sharpen's same-work peer is libvips' integer 3 x 3
# convolution, Pillow's SHARPEN a float filter. Threads are matched: both sides one thread where a ratio is printed.
# Statistic: the median of the runs on both sides (after one untimed warm-up each), and
# the ratio of the minimums beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-9}
bash "$here/tools/build.sh" x64 --target ipp_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/tools/wine-run.sh" "$B/tools/bench/ipp_bench.exe" --repeat "$runs" \
  --write-ppm "Z:$(echo "$work/bench.ppm" | tr / '\\')" >"$work/ours.txt"
"$PY" "$here/tools/bench/peers.py" pillow "$work/bench.ppm" "$runs" >"$work/pillow.txt"
"$PY" "$here/tools/bench/peers.py" vipsconv "$work/bench.ppm" "$runs" 1 >"$work/vips.txt"

"$PY" - "$work/ours.txt" "$work/pillow.txt" "$work/vips.txt" <<'PYEOF'
import sys
def load(path):
    head, vals = [], {}
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith("#"):
            head.append(line[2:])
        elif line:
            k, med, low, n = line.split("\t")
            vals[k] = (float(med), float(low), int(n))
    return head, vals
oh, ours = load(sys.argv[1])
ph, pil = load(sys.argv[2])
vh, vips = load(sys.argv[3])
# Pillow's kernels at this reduction (3.7 on both axes) span 25 (Lanczos) and 17 (cubic)
# taps per output sample against 6 and 4 at their own width: its time scaled by the tap
# ratio is the other way to put it at the same taps (it also scales its fixed costs).
for name, taps in (("lanczos", 6 / 25), ("cubic", 4 / 17)):
    med, low, n = pil[name + "_widened"]
    pil[name + "_scaled"] = (med * taps, low * taps, n)
n = next(iter(ours.values()))[2]
print("6000x4000 24-bit; ours: %s (x86_64 build under wine64); peers native: %s; %s"
      % ("; ".join(oh), "; ".join(ph), "; ".join(vh)))
print("statistic: median of %d runs per side after one warm-up (ratio of the minimums in the last column)" % n)
rows = [
    ("Lanczos-3 -> 1620x1080", "lanczos_1620x1080_1t", 1, pil, "lanczos_same_taps",
     "Pillow LANCZOS at its own width (6 taps), same passes: same work", "<= 0.25"),
    ("Lanczos-3 -> 1620x1080", "lanczos_1620x1080_1t", 1, pil, "lanczos_scaled",
     "Pillow LANCZOS widened, time x 6/25 taps: an estimate", "-"),
    ("Lanczos-3 -> 1620x1080", "lanczos_1620x1080_1t", 1, pil, "lanczos_widened",
     "Pillow LANCZOS widened to 25 taps: different work", "-"),
    ("Lanczos-3 -> 1620x1080", "lanczos_1620x1080_mt", "all", None, None,
     "no same-work peer at this thread count", "<= 25 ms"),
    ("cubic -> 1620x1080", "cubic_1620x1080_1t", 1, pil, "cubic_same_taps",
     "Pillow BICUBIC at its own width (4 taps), same passes: same work", "<= 0.25"),
    ("cubic -> 1620x1080", "cubic_1620x1080_1t", 1, pil, "cubic_scaled",
     "Pillow BICUBIC widened, time x 4/17 taps: an estimate", "-"),
    ("cubic -> 1620x1080", "cubic_1620x1080_1t", 1, pil, "cubic_widened",
     "Pillow BICUBIC widened to 17 taps: different work", "-"),
    ("cubic -> 1620x1080", "cubic_1620x1080_mt", "all", None, None,
     "no same-work peer at this thread count", "<= 25 ms"),
    ("super-sampling -> 800x533", "super_800x533_1t", 1, pil, "box_800x533",
     "Pillow BOX (the same area average): same work", "<= 0.25"),
    ("super-sampling -> 800x533", "super_800x533_mt", "all", None, None,
     "no same-work peer at this thread count", "<= 25 ms"),
    ("sharpen 3x3", "sharpen_1t", 1, vips, "conv_integer",
     "libvips conv, integer 3x3, 1 thread: same work", "<= 0.25"),
    ("sharpen 3x3", "sharpen_1t", 1, pil, "sharpen_float",
     "Pillow SHARPEN, float 3x3: different work", "-"),
]
fmt = "%-26s %7s %9s %9s  %-66s %7s %7s  %s"
print(fmt % ("operation", "threads", "ours ms", "peer ms", "peer (native)", "ratio", "(min)", "target"))
for label, key, threads, table, peer, what, target in rows:
    o = ours[key]
    if table is None:
        print(fmt % (label, threads, "%.2f" % o[0], "-", what, "-", "-", target))
        continue
    p = table[peer]
    print(fmt % (label, threads, "%.2f" % o[0], "%.2f" % p[0], what, "%.3f" % (o[0] / p[0]),
                 "%.3f" % (o[1] / p[1]), target))
PYEOF
