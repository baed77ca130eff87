#!/usr/bin/env bash
# Times our resize and sharpen (ipp_bench under wine64) and, in the same run on the
# same image, Pillow from Debian's python3-pil, and prints both with their ratio.
# usage: tools/bench/ipp-bench.sh [repeat]
#
# Pillow widens its filters when it reduces (antialiasing): its Lanczos and bicubic
# reductions read about 3.7 times as many taps per axis as ours, which interpolate at
# fixed support; its BOX filter and our super-sampling compute the same area average,
# and its SHARPEN kernel is the same 3 x 3 kernel as ours.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
repeat=${1:-5}
bash "$here/tools/build.sh" x64 --target ipp_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
if ! "$PY" -c 'import PIL' 2>/dev/null; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y -q --no-install-recommends python3-pil >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/tools/wine-run.sh" "$B/tools/bench/ipp_bench.exe" --repeat "$repeat" \
  --write-ppm "Z:$(echo "$work/bench.ppm" | tr / '\\')" >"$work/ours.txt"

"$PY" - "$work/bench.ppm" "$repeat" >"$work/pillow.txt" <<'PYEOF'
import sys, time
import PIL
from PIL import Image, ImageFilter
im = Image.open(sys.argv[1])
im.load()
repeat = int(sys.argv[2])
def best(op):
    op()
    t = 1e30
    for _ in range(repeat):
        t0 = time.perf_counter()
        op()
        t = min(t, time.perf_counter() - t0)
    return t * 1000.0
print("# Pillow %s" % PIL.__version__)
lanczos = Image.Resampling.LANCZOS if hasattr(Image, "Resampling") else Image.LANCZOS
bicubic = Image.Resampling.BICUBIC if hasattr(Image, "Resampling") else Image.BICUBIC
box = Image.Resampling.BOX if hasattr(Image, "Resampling") else Image.BOX
print("lanczos_1620x1080\t%.2f" % best(lambda: im.resize((1620, 1080), lanczos)))
print("cubic_1620x1080\t%.2f" % best(lambda: im.resize((1620, 1080), bicubic)))
print("super_800x533\t%.2f" % best(lambda: im.resize((800, 533), box)))
print("sharpen\t%.2f" % best(lambda: im.filter(ImageFilter.SHARPEN)))
PYEOF

"$PY" - "$work/ours.txt" "$work/pillow.txt" <<'PYEOF'
import sys
def load(path):
    head, vals = [], {}
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith("#"):
            head.append(line[2:])
        elif line:
            k, v = line.split("\t")
            vals[k] = float(v)
    return head, vals
oh, ours = load(sys.argv[1])
ph, pil = load(sys.argv[2])
print("ours: %s; reference: %s; 6000x4000 24-bit, best of the runs" % ("; ".join(oh), "; ".join(ph)))
print("%-24s %10s %10s %12s" % ("operation", "ours ms", "Pillow ms", "ours/Pillow"))
for name, ref in [("lanczos_1620x1080_1t", "lanczos_1620x1080"), ("lanczos_1620x1080_mt", "lanczos_1620x1080"),
                  ("cubic_1620x1080_1t", "cubic_1620x1080"), ("cubic_1620x1080_mt", "cubic_1620x1080"),
                  ("super_800x533_1t", "super_800x533"), ("super_800x533_mt", "super_800x533"),
                  ("sharpen_1t", "sharpen")]:
    a, b = ours[name], pil[ref]
    print("%-24s %10.2f %10.2f %12.3f" % (name, a, b, a / b))
PYEOF
