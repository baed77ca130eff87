#!/usr/bin/env bash
# Times the GIF, TIFF and WebP codecs (codec_bench under wine64) against Pillow, dwebp and
# cwebp in the same run on the same files, and prints the figures with their ratios.
# usage: tools/bench/codec-bench.sh [seconds per measurement]
#
# "new bmp" is what the load spends on making its new frame bitmaps (the first touch of
# their pages, dear under wine); "w/o new" is the ratio without it.
# 1. XAnimBitmap::Load of a 6000 x 4000 LZW TIFF, a 200-frame 800 x 600 GIF and a
#    200-frame 800 x 600 animated WebP, against Pillow opening the file and loading every
#    frame (best of several runs each). Targets: ratio <= 1.1; <= 1.25 for the TIFF
#    (libtiff's RGBA reader adds a pass).
# 2. XAnimBitmap::Load of a 6000 x 4000 lossy WebP against dwebp's own decode time.
#    Target: ratio <= 1.1.
# 3. Saving that picture as lossy WebP (quality 75, method 4, sharper RGB-to-YUV, one
#    extra thread) against cwebp with the same settings (its own encode time).
#    Target: ratio <= 1.1.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3}
bash "$here/tools/build.sh" x64 --target codec_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/codec_bench.exe" "$@"; }

# The files: a photograph-like still and an animation of moving shapes.
"$PY" - "$work" <<'PYEOF'
import sys, random
from PIL import Image, ImageDraw, ImageFilter
w = sys.argv[1]
random.seed(5)
base = Image.radial_gradient('L').resize((6000, 4000))
noise = Image.effect_noise((6000, 4000), 24)
photo = Image.merge('RGB', (base, noise, Image.linear_gradient('L').resize((6000, 4000))))
photo = photo.filter(ImageFilter.GaussianBlur(1))
photo.save(w + '/photo.tif', compression='tiff_lzw')
photo.save(w + '/photo.png', compress_level=1)
frames = []
for i in range(200):
    f = Image.new('RGB', (800, 600), (20, 40, 80))
    d = ImageDraw.Draw(f)
    for k in range(12):
        x = (i * (k + 3) * 4 + k * 60) % 800
        d.ellipse((x, 30 + k * 45, x + 90, 110 + k * 45), fill=((k * 40) % 256, 200 - k * 10, i % 256))
    frames.append(f)
frames[0].save(w + '/anim.gif', save_all=True, append_images=frames[1:], duration=40, loop=0)
frames[0].save(w + '/anim.webp', save_all=True, append_images=frames[1:], duration=40, loop=0,
               quality=75, method=4)
PYEOF
cwebp -quiet -q 75 "$work/photo.png" -o "$work/photo.webp"

pillow() {
  "$PY" - "$1" "$seconds" <<'PYEOF'
import sys, time
from PIL import Image
path, seconds = sys.argv[1], float(sys.argv[2])
def load():
    im = Image.open(path)
    n = getattr(im, 'n_frames', 1)
    for i in range(n):
        im.seek(i)
        im.load()
    return n
best, start, runs = 1e30, time.perf_counter(), 0
while runs < 3 or time.perf_counter() - start < seconds:
    t0 = time.perf_counter(); n = load(); best = min(best, time.perf_counter() - t0); runs += 1
print('%.2f %d' % (best * 1000, n))
PYEOF
}
# The best of the tool's own "Time to ..." figures over several runs, in ms.
tooltime() {
  local what=$1 best=; shift
  for run in 1 2 3 4 5; do
    t=$("$@" 2>&1 | awk -v w="$what" 'index($0, w) {sub("s$", "", $NF); print $NF * 1000}')
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

printf '%-30s %9s %9s %10s %7s %9s %7s\n' work "ours ms" "new bmp" reference ratio "w/o new" target
row() { awk -v n="$1" -v o="$2" -v a="$3" -v r="$4" -v who="$5" -v t="$6" \
  'BEGIN { printf "%-30s %9.1f %9.1f %7.1f %-2s %7.2f %9.2f %7s\n", n, o, a, r, who, o / r, (o - a) / r, t }'; }
for f in photo.tif anim.gif anim.webp; do
  read -r ours frames fresh < <(bench --load "$(win "$work/$f")" "$seconds" | tr -d '\r' |
                                awk '{print $2, $5, $7}')
  read -r ref refFrames < <(pillow "$work/$f")
  [ "$frames" = "$refFrames" ] || echo "frame counts differ: ours $frames, Pillow $refFrames"
  target=1.10; [ $f = photo.tif ] && target=1.25
  row "load $f ($frames)" "$ours" "$fresh" "$ref" PI $target
done
read -r ours frames fresh < <(bench --load "$(win "$work/photo.webp")" "$seconds" | tr -d '\r' |
                              awk '{print $2, $5, $7}')
ref=$(tooltime "Time to decode picture" dwebp -v "$work/photo.webp")
row "load photo.webp" "$ours" "$fresh" "$ref" dw 1.10
ours=$(bench --save "$(win "$work/photo.png")" "$(win "$work/ours.webp")" 75 4 "$seconds" |
       tr -d '\r' | awk '{print $2}')
ref=$(tooltime "Time to encode picture" cwebp -v -q 75 -m 4 -sharp_yuv -mt "$work/photo.png" \
      -o "$work/cwebp.webp")
row "save photo.webp q75 m4" "$ours" 0 "$ref" cw 1.10
echo "(PI = Pillow $("$PY" -c 'import PIL; print(PIL.__version__)'), dw = dwebp, cw = cwebp; ours under wine64)"
