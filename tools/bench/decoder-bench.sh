#!/usr/bin/env bash
# Times the PSD, DDS, JPEG XR and JPEG 2000 decoders (codec_bench --load under wine64)
# against reference decoders in the same run on the same 6000 x 4000 files, one thread
# each, and prints the figures with their ratios. Target: ratio <= 1.10.
#   PSD (RLE, 8-bit RGB)      Pillow (Image.open + load)
#   DDS (DXT5)                Pillow
#   JPEG XR (24bppBGR, q 0.9) JxrDecApp, to a BMP in /dev/shm
#   JPEG 2000 (JP2, 10:1)     opj_decompress -threads 1, to a PPM in /dev/shm
# "new bmp" is what the load spends on making its new bitmap (the first touch of its
# pages, dear under wine; the peers write into buffers or files of their own); "w/o new"
# is the ratio without it. usage: tools/bench/decoder-bench.sh [seconds per measurement]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3}
bash "$here/tools/build.sh" x64 --target codec_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d /dev/shm/decoder-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/codec_bench.exe" "$@"; }
IM=/usr/bin/convert
PY=/usr/bin/python3

# Something like a photograph: smooth light, edges and fine noise.
$IM -size 6000x4000 gradient:'#ff4020-#2040ff' \( -size 4000x6000 gradient:'#202020-#f0f0f0' -rotate 90 \) \
    -compose multiply -composite -attenuate 0.4 +noise Gaussian -depth 8 "$work/src.ppm"
$IM "$work/src.ppm" -compress RLE "$work/photo.psd"
$IM "$work/src.ppm" BMP3:"$work/src.bmp"
JxrEncApp -i "$work/src.bmp" -o "$work/photo.jxr" -c 0 -q 0.9 >/dev/null
opj_compress -i "$work/src.ppm" -o "$work/photo.jp2" -r 10 >/dev/null
# DXT5 blocks of seeded bytes: any 16 bytes are a valid block, and decoding costs the
# same whatever they hold.
"$PY" - "$work/photo.dds" <<'PYEOF'
import random, struct, sys
w, h = 6000, 4000
head = bytearray(128)
head[0:4] = b'DDS '
struct.pack_into('<IIII', head, 4, 124, 0x81007, h, w)
struct.pack_into('<II4s', head, 76, 32, 0x4, b'DXT5')
open(sys.argv[1], 'wb').write(bytes(head) + random.Random(5).randbytes(w // 4 * (h // 4) * 16))
PYEOF
rm "$work/src.ppm" "$work/src.bmp"

# Best wall time of a command over `seconds` (3 runs at least), in ms.
best() {
  "$PY" - "$seconds" "$@" <<'PYEOF'
import subprocess, sys, time
seconds, cmd = float(sys.argv[1]), sys.argv[2:]
best, start, runs = 1e30, time.perf_counter(), 0
while runs < 3 or time.perf_counter() - start < seconds:
    t0 = time.perf_counter(); subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL); best = min(best, time.perf_counter() - t0); runs += 1
print('%.2f' % (best * 1000))
PYEOF
}
pillow() {
  "$PY" - "$seconds" "$1" <<'PYEOF'
import sys, time
from PIL import Image
seconds, path = float(sys.argv[1]), sys.argv[2]
best, start, runs = 1e30, time.perf_counter(), 0
while runs < 3 or time.perf_counter() - start < seconds:
    t0 = time.perf_counter(); Image.open(path).load(); best = min(best, time.perf_counter() - t0); runs += 1
print('%.2f' % (best * 1000))
PYEOF
}

printf '%-10s %9s %9s %-15s %9s %7s %9s\n' format "ours ms" "new bmp" reference "ref ms" ratio "w/o new"
row() { # FORMAT FILE REFERENCE-NAME REFERENCE-MS
  read -r ours fresh < <(bench --load "$(win "$2")" "$seconds" | tr -d '\r' | awk '{print $2, $7}')
  awk -v f="$1" -v o="$ours" -v a="$fresh" -v r="$3" -v m="$4" \
    'BEGIN { printf "%-10s %9.1f %9.1f %-15s %9.1f %7.2f %9.2f\n", f, o, a, r, m, o / m, (o - a) / m }'
}
row PSD-RLE "$work/photo.psd" Pillow "$(pillow "$work/photo.psd")"
row DDS-DXT5 "$work/photo.dds" Pillow "$(pillow "$work/photo.dds")"
row JPEG-XR "$work/photo.jxr" JxrDecApp "$(best JxrDecApp -i "$work/photo.jxr" -o "$work/out.bmp")"
row JPEG-2000 "$work/photo.jp2" opj_decompress \
  "$(best opj_decompress -threads 1 -i "$work/photo.jp2" -o "$work/out.ppm")"
echo "(Pillow $("$PY" -c 'import PIL; print(PIL.__version__)'); ours under wine64)"
