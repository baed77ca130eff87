#!/usr/bin/env bash
# Makes the smoke test's image and archive files in folder $1 with Debian's tools.
set -euo pipefail
out=${1:?usage: make-fixtures.sh DIR}
rm -rf "$out"; mkdir -p "$out"; cd "$out"
IM=/usr/bin/convert
$IM -size 64x48 gradient:'#ff0000-#0000ff' -quality 92 photo.jpg
$IM -size 40x30 xc:'#336699' -fill '#ff8000' -draw 'rectangle 20,0 39,29' \
    -alpha set -channel A -evaluate set 80% +channel PNG32:rgba.png
$IM -size 40x30 xc:'#336699' -fill '#ff8000' -draw 'rectangle 20,0 39,29' image.gif
$IM -size 64x48 gradient:'#00ff00-#000000' -compress zip image.tif
$IM photo.jpg -define jp2:quality=0 image.jp2
cwebp -quiet -lossless rgba.png -o image.webp
mkdir -p tree/sub; printf 'hello archive\n' > tree/a.txt
python3 -c "open('tree/sub/b.bin','wb').write(bytes(range(256))*64)"
( cd tree && zip -q -r ../deflate.zip a.txt sub && 7z a -bd -bso0 ../lzma2.7z a.txt sub )
