#!/usr/bin/env bash
# Times the PSD, DDS, JPEG XR and JPEG 2000 decoders (codec_bench under wine64) against
# reference decoders in the same run on the same 6000 x 4000 files, one thread each,
# and prints the figures with their ratios. Target: ratio <= 1.10.
#   PSD (RLE, 8-bit RGB)      Pillow 9.4 (Image.open + load, file in memory)
#   DDS (DXT5)                Pillow 9.4
#   JPEG XR (24bppBGR, q 0.9) JxrDecApp, to a BMP in /dev/shm
#   JPEG 2000 (JP2, 10:1)     opj_decompress -threads 1, to a PPM in /dev/shm
# "ours" is a whole XBitmap::Load into a new bitmap at the decoder's own depth (32 bits
# for DDS, as Pillow's RGBA; 24 for the rest); "target" is what making and
# first touching that bitmap costs under wine (the peers write into buffers or files
# of their own). usage: tools/bench/codec-bench.sh [seconds per measurement]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3}
bash "$here/tools/build.sh" x64 --target codec_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d /dev/shm/codec-bench.XXXXXX)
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
bench --dds "$(win "$work/photo.dds")"
rm "$work/src.ppm" "$work/src.bmp"

# Best wall time of a command over `seconds` (3 runs at least), in ms.
best() {
  $PY - "$seconds" "$@" <<'PY'
import subprocess, sys, time
seconds, cmd = float(sys.argv[1]), sys.argv[2:]
best, start, runs = 1e30, time.time(), 0
while runs < 3 or time.time() - start < seconds:
    t0 = time.time(); subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL); best = min(best, time.time() - t0); runs += 1
print('%.2f' % (best * 1000))
PY
}
pillow() {
  $PY - "$seconds" "$1" <<'PY'
import io, sys, time
from PIL import Image
seconds, data = float(sys.argv[1]), open(sys.argv[2], 'rb').read()
best, start, runs = 1e30, time.time(), 0
while runs < 3 or time.time() - start < seconds:
    t0 = time.time(); Image.open(io.BytesIO(data)).load(); best = min(best, time.time() - t0); runs += 1
print('%.2f' % (best * 1000))
PY
}

printf '%-10s %10s %10s %-16s %10s %8s %16s\n' format "ours ms" "target" peer "peer ms" ratio "ratio w/o target"
row() { # FORMAT FILE PEER-NAME PEER-MS
  local out ours target
  out=$(bench --decode "$(win "$2")" "$seconds")
  ours=$(awk '/^decode/ {print $(NF-1)}' <<<"$out")
  target=$(awk '/^target/ {print $(NF-1)}' <<<"$out")
  awk -v f="$1" -v o="$ours" -v t="$target" -v p="$3" -v m="$4" \
    'BEGIN { printf "%-10s %10.2f %10.2f %-16s %10.2f %8.2f %16.2f\n", f, o, t, p, m, o / m, (o - t) / m }'
}
row PSD-RLE "$work/photo.psd" Pillow "$(pillow "$work/photo.psd")"
row DDS-DXT5 "$work/photo.dds" Pillow "$(pillow "$work/photo.dds")"
row JPEG-XR "$work/photo.jxr" JxrDecApp "$(best JxrDecApp -i "$work/photo.jxr" -o "$work/out.bmp")"
row JPEG-2000 "$work/photo.jp2" opj_decompress \
  "$(best opj_decompress -threads 1 -i "$work/photo.jp2" -o "$work/out.ppm")"
