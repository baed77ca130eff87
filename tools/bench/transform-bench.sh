#!/usr/bin/env bash
# Times the batch conversion worker (transform_bench under wine64) on N JPEGs of 12 MP
# made here: keep-ratio resize into 1920 x 1080 and JPEG quality 90, against ImageMagick's
# mogrify with the same size, a cubic filter and the same quality (one thread, then its
# default threads) and, for information, vipsthumbnail; same files, same run. Prints the
# seconds per file and the ratios.
# Targets: worker <= 0.5 x mogrify on one thread, worker <= 1.0 x vipsthumbnail.
# usage: tools/bench/transform-bench.sh [files]   (default 200)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
n=${1:-200}
bash "$here/tools/build.sh" x64 --target transform_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$work/in" "$work/worker" "$work/mog1" "$work/mogn" "$work/vips"
"$here/tools/wine-run.sh" "$B/tools/bench/transform_bench.exe" --make "$(win "$work/photo.jpg")"
for i in $(seq -w 1 "$n"); do cp "$work/photo.jpg" "$work/in/p$i.jpg"; done

per() { python3 -c "print('%.4f' % ($1 / $n))"; }
secs() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); python3 -c "print($t1 - $t0)"; }

worker_out=$("$here/tools/wine-run.sh" "$B/tools/bench/transform_bench.exe" \
  "$(win "$work/in")" "$(win "$work/worker")")
worker=$(echo "$worker_out" | sed -n 's/.* in \([0-9.]*\) s,.*/\1/p')
mog1=$(secs env MAGICK_THREAD_LIMIT=1 mogrify -path "$work/mog1" -filter Catrom \
  -resize 1920x1080 -quality 90 "$work"/in/*.jpg)
mogn=$(secs mogrify -path "$work/mogn" -filter Catrom -resize 1920x1080 -quality 90 "$work"/in/*.jpg)
vips=$(secs bash -c "vipsthumbnail '$work'/in/*.jpg --size 1920x1080 -o '$work/vips/%s.jpg[Q=90]'")

echo "batch conversion of $n JPEGs of 4000 x 3000 into 1920 x 1080, quality 90"
echo "(this machine is shared by other developers: figures are noisy)"
printf "%-28s %8s s/file\n" "worker (wine64)" "$(per "$worker")"
printf "%-28s %8s s/file\n" "mogrify, 1 thread" "$(per "$mog1")"
printf "%-28s %8s s/file\n" "mogrify, default threads" "$(per "$mogn")"
printf "%-28s %8s s/file\n" "vipsthumbnail" "$(per "$vips")"
python3 - "$worker" "$mog1" "$mogn" "$vips" <<'PY'
import sys
w, m1, mn, v = map(float, sys.argv[1:])
print("worker / mogrify 1 thread       %.2f  (target <= 0.5)" % (w / m1))
print("worker / mogrify default threads %.2f" % (w / mn))
print("worker / vipsthumbnail           %.2f  (target <= 1.0)" % (w / v))
PY
