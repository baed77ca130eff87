#!/usr/bin/env bash
# Makes the GIF, TIFF and WebP files that the codec tests decode, with Debian's tools, in
# folder $1, each beside the pixels an independent decoder gives for it:
#   NAME       the file
#   NAME.rgba  its frames (ImageMagick -coalesce for GIF, tiff2rgba for TIFF, dwebp and
#              Pillow for WebP) as raw R, G, B, A bytes, frame after frame
# and list.txt, one line per file: NAME TOLERANCE [FRAMES]. A TIFF reference comes from
# the library's RGBA reader, whose colours are premultiplied by alpha.
set -euo pipefail
out=${1:?usage: make-codec-fixtures.sh DIR}
rm -rf "$out"; mkdir -p "$out"; cd "$out"
IM=/usr/bin/convert
PY=/usr/bin/python3
list() { echo "$*" >> list.txt; }

# The raw bytes of a Pillow-readable file, every frame (mode kept when it is RGBa, so
# that premultiplied references stay as the library gave them).
dump() {
  $PY - "$1" "$2" <<'EOF'
import sys
from PIL import Image, ImageSequence
im = Image.open(sys.argv[1])
with open(sys.argv[2], 'wb') as f:
    for frame in ImageSequence.Iterator(im):
        f.write((frame if frame.mode == 'RGBa' else frame.convert('RGBA')).tobytes())
EOF
}
tiffref() { tiff2rgba -c none "$1" ref.tif && dump ref.tif "$1.rgba" && rm ref.tif; }

# ---- GIF: gifbuild texts, references by ImageMagick -coalesce ----
cat > anim.txt <<'EOF'
screen width 8
screen height 6
screen colors 4
screen background 0
screen map
	rgb 255 0 0 is r
	rgb 0 255 0 is g
	rgb 0 0 255 is b
	rgb 255 255 255 is w
end
comment
made by gifbuild
end
graphics control
	disposal mode 1
	delay 1
	transparent index -1
end
image
image left 0
image top 0
image bits 8 by 6
rrrrgggg
rrrrgggg
rrrrgggg
bbbbwwww
bbbbwwww
bbbbwwww
graphics control
	disposal mode 2
	delay 2
	transparent index 2
end
image
image left 2
image top 1
image interlaced
image bits 3 by 5
wbw
bgb
wbw
bbb
gwg
graphics control
	disposal mode 3
	delay 0
	transparent index -1
end
image
image left 4
image top 3
image bits 2 by 2
rr
rr
graphics control
	disposal mode 0
	delay 50
	transparent index 3
end
image
image left 0
image top 0
image bits 8 by 6
wwwwwwww
wggggggw
wgwwwwgw
wgwwwwgw
wggggggw
wwwwwwww
EOF
gifbuild anim.txt > anim.gif
$IM anim.gif -coalesce rgba:anim.gif.rgba
list anim.gif 0 4

# Animation of ImageMagick's own making, with optimised frames and transparency.
$IM -size 20x16 xc:navy \( -size 20x16 xc:none -fill yellow -draw 'circle 10,8 10,3' \) \
    \( -size 20x16 xc:none -fill red -draw 'rectangle 2,2 8,8' \) -set delay 7 -loop 0 \
    -layers optimize im.gif
$IM im.gif -coalesce rgba:im.gif.rgba
list im.gif 0 3

# ---- TIFF: ImageMagick, tiffcp, tiffset, raw2tiff; references by tiff2rgba ----
$IM -size 40x30 gradient:'#ff2000-#0040ff' -fill lime -draw 'rectangle 0,0 9,4' \
    -fill white -draw 'rectangle 30,25 39,29' base.png
$IM base.png -depth 8 -compress none rgb8.tif;           tiffref rgb8.tif;      list rgb8.tif 0
$IM base.png -depth 16 -compress none rgb16.tif;         tiffref rgb16.tif;     list rgb16.tif 1
for c in lzw zip jpeg packbits; do
  tiffcp -c $c rgb8.tif rgb8-$c.tif;                     tiffref rgb8-$c.tif;   list rgb8-$c.tif 2
done
tiffcp -t -w 16 -l 16 rgb8.tif tiled.tif;                tiffref tiled.tif;     list tiled.tif 0
$IM base.png -alpha set -fill none -draw 'rectangle 10,10 19,19' -compress none rgba.tif
tiffref rgba.tif;                                                               list rgba.tif 0
$IM base.png -colorspace cmyk -depth 8 -compress none cmyk8.tif
tiffref cmyk8.tif;                                                              list cmyk8.tif 1
# libtiff's RGBA reader has no 16-bit CMYK: the 8-bit file's pixels stand for it.
$IM base.png -colorspace cmyk -depth 16 -compress none cmyk16.tif
cp cmyk8.tif.rgba cmyk16.tif.rgba;                                              list cmyk16.tif 2
tiffcp -p separate cmyk8.tif cmyk8-planar.tif
cp cmyk8.tif.rgba cmyk8-planar.tif.rgba;                                        list cmyk8-planar.tif 1
for n in 2 4 16 256; do
  $IM base.png -dither None -colors $n -type palette -compress none pal$n.tif
  tiffref pal$n.tif;                                                            list pal$n.tif 1
done
tiffcp -t -w 16 -l 16 pal16.tif pal16-tiled.tif;         tiffref pal16-tiled.tif; list pal16-tiled.tif 1
# One strip without a RowsPerStrip tag, and one with 0xFFFFFFFF.
tiffcp -r 30 pal256.tif pal-norows.tif; tiffset -u 278 pal-norows.tif
cp pal256.tif.rgba pal-norows.tif.rgba;                                         list pal-norows.tif 1
tiffcp -r 30 pal256.tif pal-allrows.tif; tiffset -s 278 4294967295 pal-allrows.tif
cp pal256.tif.rgba pal-allrows.tif.rgba;                                        list pal-allrows.tif 1
# 16-bit grey, min-is-white: a ramp.
$PY -c "
import struct
open('grey16.raw','wb').write(b''.join(struct.pack('<H', (x * 2048 + y * 997) & 0xFFFF) for y in range(30) for x in range(32)))"
raw2tiff -M -c none -w 32 -l 30 -d short -p miniswhite grey16.raw grey16.tif
tiffref grey16.tif;                                                             list grey16.tif 1
for o in 2 3 4 5 6 7 8; do
  cp rgb8.tif orient$o.tif; tiffset -s 274 $o orient$o.tif
  tiffref orient$o.tif;                                                         list orient$o.tif 0
done
# Float RGB (1.0, 2.0, -0.5, NaN in turn) and CIE L*a*b*: no reference, the test knows them.
$PY -c "
import struct
v = [1.0, 2.0, -0.5, float('nan')]
open('float.raw','wb').write(b''.join(struct.pack('<fff', v[x % 4], v[(x + 1) % 4], 0.5) for y in range(2) for x in range(4)))
open('lab.raw','wb').write(bytes([255, 0, 0,  0, 0, 0,  128, 0, 0,  128, 40, 0xd8]))"
raw2tiff -M -c none -w 4 -l 2 -b 3 -d float -p rgb float.raw float.tif
raw2tiff -M -c none -w 4 -l 1 -b 3 -d byte -p cielab lab.raw lab.tif
# Pixel aspect 300 x 150: reported and stretched at half the width.
cp rgb8.tif aspect.tif; tiffset -s 282 300 aspect.tif; tiffset -s 283 150 aspect.tif
cp cmyk8.tif aspect-cmyk.tif; tiffset -s 282 300 aspect-cmyk.tif; tiffset -s 283 150 aspect-cmyk.tif

# ---- WebP: cwebp, img2webp, webpmux; references by dwebp and Pillow ----
cwebp -quiet -q 80 base.png -o lossy.webp
dwebp -quiet lossy.webp -o lossy.png; dump lossy.png lossy.webp.rgba;     list lossy.webp 0
$IM base.png -alpha set -region 10x10+10+10 -channel A -evaluate set 50% +channel \
    PNG32:alpha.png
cwebp -quiet -lossless alpha.png -o lossless-alpha.webp
dwebp -quiet lossless-alpha.webp -o la.png; dump la.png lossless-alpha.webp.rgba
list lossless-alpha.webp 0
cwebp -quiet -lossless base.png -o lossless.webp
dwebp -quiet lossless.webp -o l.png; dump l.png lossless.webp.rgba;        list lossless.webp 0
# An animation put together frame by frame: opaque and fully transparent pixels only (the
# blend formulas of two decoders agree there). Frame 1 fills the canvas (no blend), frame 2
# blends a red square at (4, 4) for duration 0 and is disposed to the background, frame 3
# copies a green block with a transparent hole at (8, 2) without blending. The background
# colour has R 10 and B 200.
$IM -size 24x16 xc:'#204080' PNG32:f1.png
$IM -size 10x10 xc:none -fill '#ff0000' -draw 'rectangle 2,2 7,7' PNG32:f2.png
$IM -size 12x8 xc:'#00ff00' -alpha set -region 4x4+4+2 -channel A -evaluate set 0 +channel \
    PNG32:f3.png
for f in f1 f2 f3; do cwebp -quiet -lossless -exact $f.png -o $f.webp; done
webpmux -frame f1.webp +80+0+0+0-b -frame f2.webp +0+4+4+1+b -frame f3.webp +30+8+2+0-b \
        -loop 0 -bgcolor 255,10,20,200 -o anim.webp >/dev/null
dump anim.webp anim.webp.rgba;                                                  list anim.webp 0 3

# ---- Ugoira: zip archives of JPEG frames, with and without "animation.json" ----
mkdir ug; cd ug
$IM -size 16x12 xc:'#ff0000' -quality 95 000000.jpg
$IM -size 16x12 xc:'#00ff00' -quality 95 000001.jpg
$IM -size 16x12 xc:'#0000ff' PNG24:000002.png
json() { printf '{"ugokuMode":"x","frames":[%s]}' "$1" > animation.json; }
json '{"file":"000000.jpg","delay":60},{"file":"000001.jpg","delay":60}'
zip -q -X ../ugoira.zip animation.json 000000.jpg 000001.jpg
zip -q -X ../ugoira-nojson.zip 000001.jpg 000000.jpg 000002.png
json '{"file":"000000.jpg","delay":60},{"file":"000009.jpg","delay":60},{"file":"000001.jpg","delay":60}'
zip -q -X ../ugoira-missing.zip animation.json 000000.jpg 000001.jpg
json '{"file":"000000.jpg","delay":40},{"file":"000001.jpg","delay":50},{"file":"000000.jpg","delay":70}'
cp 000001.jpg 000001.JPG
zip -q -X ../ugoira-repeat.zip animation.json 000000.jpg 000001.JPG
json '{"file": "000000.jpg","delay":60},{"file":"000001.jpg","delay":0}'
zip -q -X ../ugoira-empty.zip animation.json 000000.jpg 000001.jpg
cd ..; rm -rf ug
rm -f ./*.raw ./*.png ./f?.webp anim.txt
