#!/usr/bin/env bash
# Times the BPG decoder and writer (bpg_bench under wine64) against libde265's dec265 and
# the x265 command line in the same run on the same picture, and prints the figures with
# their ratios.
# usage: tools/bench/bpg-bench.sh [seconds per measurement]
#
# 1. XAnimBitmap::Load of a 4000 x 3000 BPG file saved at quality 75 (file read, header,
#    HEVC decoding, colour conversion to B, G, R) against dec265 decoding the file's
#    colour stream (the same HEVC data behind the rebuilt parameter sets), with as many
#    worker threads as ours (one per processor, at most 16). dec265's time is the wall
#    time of its run (process start included, a few ms). Target: ratio <= 1.3.
# 2. Saving that picture as BPG at quality 75 (quantiser 13, compression level 8: x265's
#    "slower" preset; conversion to YCbCr 4:2:0 included) against the x265 command line
#    coding the same picture, already in 4:2:0, with the same preset, quantiser and
#    settings (its own "encoded ... in" time). Target: ratio <= 1.15.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3}
bash "$here/tools/build.sh" x64 --target bpg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/bpg_bench.exe" "$@" | tr -d '\r'; }
threads=$(nproc); [ "$threads" -gt 16 ] && threads=16

# A photograph-like picture, and the same as YCbCr 4:2:0 (full range BT.601) for x265.
"$PY" - "$work" <<'PYEOF'
import sys
from PIL import Image, ImageFilter
w = sys.argv[1]
W, H = 4000, 3000
base = Image.radial_gradient('L').resize((W, H))
noise = Image.effect_noise((W, H), 24)
photo = Image.merge('RGB', (base, noise, Image.linear_gradient('L').resize((W, H))))
photo = photo.filter(ImageFilter.GaussianBlur(1))
photo.save(w + '/photo.png', compress_level=1)
y, cb, cr = photo.convert('YCbCr').split()
with open(w + '/photo.yuv', 'wb') as f:
    f.write(y.tobytes())
    f.write(cb.resize((W // 2, H // 2), Image.BOX).tobytes())
    f.write(cr.resize((W // 2, H // 2), Image.BOX).tobytes())
PYEOF

printf '%-34s %9s %12s %7s %7s\n' work "ours ms" "reference" ratio target
row() { awk -v n="$1" -v o="$2" -v r="$3" -v who="$4" -v t="$5" \
  'BEGIN { printf "%-34s %9.1f %9.1f %-2s %7.2f %7s\n", n, o, r, who, o / r, t }'; }

save=$(bench --save "$(win "$work/photo.png")" "$(win "$work/photo.bpg")" 75 "$seconds" |
       awk '{print $2}')
best=
for run in 1 2 3; do
  t=$(x265 --input "$work/photo.yuv" --input-res 4000x3000 --input-csp i420 --fps 25 \
        --preset slower --qp 13 --ipratio 1 --pbratio 1 --keyint 1 --bframes 0 --ref 1 \
        --frame-threads 1 --amp --rect --no-info --tu-intra-depth 3 --tu-inter-depth 3 \
        -o "$work/x265.hevc" 2>&1 | tr '\r' '\n' |
      awk '/encoded 1 frames in/ { for (i = 1; i <= NF; i++) if ($i == "in") { sub("s", "", $(i+1)); print $(i+1) * 1000 } }')
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
done
row "save 4000x3000 q75 (qp 13, slower)" "$save" "$best" x2 1.15

load=$(bench --load "$(win "$work/photo.bpg")" "$seconds" | awk '{print $2}')
bench --stream "$(win "$work/photo.bpg")" "$(win "$work/colour.hevc")" >/dev/null
ref=$("$PY" - "$work/colour.hevc" "$threads" "$seconds" <<'PYEOF'
import subprocess, sys, time
path, threads, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
best, start, runs = 1e30, time.perf_counter(), 0
while runs < 3 or time.perf_counter() - start < seconds:
    t0 = time.perf_counter()
    subprocess.run(['libde265-dec265', '-q', '-t', threads, path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best = min(best, time.perf_counter() - t0); runs += 1
print('%.2f' % (best * 1000))
PYEOF
)
row "load 4000x3000 q75 ($threads threads)" "$load" "$ref" d2 1.30
echo "(x2 = x265 $(x265 --version 2>&1 | awk '/version/ {print $NF; exit}'), d2 = dec265; ours under wine64;" \
     "file $(stat -c %s "$work/photo.bpg") bytes)"
