#!/usr/bin/env bash
# Times the GIF, TIFF and WebP codecs (codec_bench under wine64) against native peers on
# the same files, both sides alternately in one process pair (tools/bench/alternate.py:
# our program serves its cases, the peers run in the driver's Python), and prints one row
# per measurement saying what each side does, with median and minimum.
# usage: tools/bench/codec-bench.sh [runs]
#
# 1. XAnimBitmap::Load of a 6000 x 4000 LZW TIFF, a 200-frame 800 x 600 GIF and a
#    200-frame 800 x 600 animated WebP, every frame kept, against Pillow opening the file
#    and loading every frame, each kept as a copy (Pillow's seek reuses one image).
#    Targets: ratio <= 0.8 for the animations; <= 1.25 for the TIFF (libtiff's RGBA
#    reader adds a pass). Our repeated loads take their frames from the blocks the load
#    before gave back to the bitmap pool (as loading an animation again or another of
#    its size does); a second row has the pool emptied before each of our loads (the
#    first load of that size: every frame a fresh section). Beside them, ours making as
#    many new bitmaps of the frames' size, all alive at once, and writing them once:
#    what fresh pages cost under wine.
# 2. XAnimBitmap::Load of a 6000 x 4000 lossy WebP (libwebp with its worker thread)
#    against libwebp's WebPDecode into a new BGR buffer with its worker thread (what
#    `dwebp -mt` times). Target: ratio <= 1.0.
# 3. Saving that picture as lossy WebP (quality 75, method 4, sharper RGB-to-YUV, one
#    extra thread) against cwebp with the same settings, its own "Time to encode
#    picture" (its process start and file reading left out). Target: ratio <= 1.1.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
bash "$here/tools/build.sh" x64 --target codec_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

/usr/bin/python3 - "$here" "$B" "$work" "$runs" <<'PYEOF'
import statistics, subprocess, sys
here, B, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.path.insert(0, here + "/tools/bench")
from alternate import Ours, Table, alternate, timed
import peers
import PIL

win = lambda p: "Z:" + p.replace("/", "\\")
files = ["photo.tif", "anim.gif", "anim.webp", "photo.webp"]
ours = Ours(here, B + "/tools/bench/codec_bench.exe",
            ["--serve", win(work + "/photo.png"), win(work + "/ours.webp"), "75", "4"] +
            [win(work + "/" + f) for f in files])
t = Table("Codecs; ours: XAnimBitmap::Load / SaveToFile, x86_64 build under wine64; peers native: "
          "Pillow %s, libwebp and cwebp of Debian" % PIL.__version__, runs)
for i, f in enumerate(files[:3]):
    ours.run("frames %d" % i)
    pillow = peers.pillow_frames_op(work + "/" + f)
    o, p = alternate(lambda: ours.run("load %d" % i), lambda: timed(pillow), runs)
    n = pillow()
    t.row("load %s (%d)" % (f, n), "decode every frame from the file, each kept as a bitmap "
          "(blocks the load before gave back to the pool)",
          "Pillow: open, load every frame, each kept as a copy", o, p,
          "<= 1.25" if f == "photo.tif" else "<= 0.8")
    o, p = alternate(lambda: ours.run("first %d" % i), lambda: timed(pillow), runs)
    t.row("  first load of its size", "the same with the bitmap pool emptied before "
          "(untimed): every frame a fresh section",
          "Pillow: the same as above", o, p)
    fresh = [ours.run("new %d" % i) for _ in range(runs)]
    t.ours_only("  of which new bitmaps", "%d new bitmaps of the frames' size, all alive, "
                "written once (the first touch of fresh pages, dear under wine)" % n, fresh)
    print("    first load's ratio without the new bitmaps: %.3f"
          % ((statistics.median(o) - statistics.median(fresh)) / statistics.median(p)))
still = peers.webp_decode_op(work + "/photo.webp", 2)
o, p = alternate(lambda: ours.run("load 3"), lambda: timed(still), runs)
t.row("load photo.webp", "decode the still into a new bitmap, libwebp with its worker thread",
      "libwebp WebPDecode into a new BGR buffer with its worker thread (dwebp -mt's work)",
      o, p, "<= 1.0")

def cwebp():
    out = subprocess.run(["cwebp", "-v", "-q", "75", "-m", "4", "-sharp_yuv", "-mt",
                          work + "/photo.png", "-o", work + "/cwebp.webp"],
                         capture_output=True, text=True).stderr
    for line in out.splitlines():
        if "Time to encode picture" in line:
            return float(line.split()[-1].rstrip("s")) * 1000.0
    raise SystemExit("cwebp gave no encode time")
o, p = alternate(lambda: ours.run("save"), cwebp, runs)
t.row("save photo.webp q75 m4", "encode the 24-bit picture and write the file, one extra thread",
      "cwebp -q 75 -m 4 -sharp_yuv -mt: its own encode time (no process start, no PNG read)",
      o, p, "<= 1.1")
t.end()
ours.close()
PYEOF
