#!/usr/bin/env bash
# Times the JPEG decoder (jpeg_bench under wine64) against tjbench and vipsthumbnail in
# the same run on the same files, and prints the figures with their ratios.
# usage: tools/bench/jpeg-bench.sh [seconds per measurement]
#
# 1. Decoding one 6000 x 4000 baseline 4:2:0 JPEG to 24-bit BGR at 1/1, 1/2, 1/4 and
#    1/8 through XBitmap::Load, against tjbench -bgr -scale on the same file (best
#    frame time of each). Target: ratio <= 1.10.
# 2. Fitting 20 such files into 1920 x 1080 (reduced decode, then the resize), against
#    one vipsthumbnail run per file (-s 1920x1080, written to vips' own format).
#    Target: ratio <= 0.6.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-2}
bash "$here/tools/build.sh" x64 --target jpeg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
for tool in tjbench:libjpeg-turbo-progs vipsthumbnail:libvips-tools; do
  command -v "${tool%%:*}" >/dev/null ||
    $SUDO apt-get install -y -q --no-install-recommends "${tool#*:}" >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/jpeg_bench.exe" "$@"; }

files=()
for i in $(seq 0 19); do
  bench --make "$(win "$work/photo$i.jpg")" "$i"
  files+=("$work/photo$i.jpg")
done
first=${files[0]}
echo "file: 6000 x 4000 baseline 4:2:0, $(stat -c %s "$first") bytes"

bench --decode "$(win "$first")" "$seconds" >"$work/ours.txt"
# "new target" is what the load spends on a fresh target bitmap (first touch of its
# pages); tjbench decodes into one buffer it reuses. The last column leaves it out.
printf '%-6s %10s %12s %12s %8s %16s\n' scale "ours ms" "new target" "tjbench ms" ratio \
  "ratio w/o target"
for d in 1 2 4 8; do
  ours=$(awk -v d="decode 1/$d " 'index($0, d) == 1 {print $(NF-1)}' "$work/ours.txt")
  target=$(awk -v d="target 1/$d " 'index($0, d) == 1 {print $(NF-1)}' "$work/ours.txt")
  fps=$(tjbench "$first" -scale "1/$d" -bgr -benchtime "$seconds" -warmup 0.5 -nowrite 2>&1 |
        awk '/Decompress/ && /Frame rate/ {print $(NF-1)}')
  awk -v d="$d" -v o="$ours" -v a="$target" -v f="$fps" \
    'BEGIN { t = 1000 / f; printf "1/%-4s %10.2f %12.2f %12.2f %8.2f %16.2f\n", d, o, a, t, o / t, (o - a) / t }'
done

args=()
for f in "${files[@]}"; do args+=("$(win "$f")"); done
ours=$(bench --fit "$seconds" "${args[@]}" | awk '{print $(NF-1)}')
best=
for run in 1 2 3; do
  t0=$(date +%s.%N)
  for f in "${files[@]}"; do
    vipsthumbnail "$f" -s 1920x1080 -o "$work/%s_fit.v"
  done
  t=$(echo "$(date +%s.%N) - $t0" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
done
awk -v o="$ours" -v v="$best" \
  'BEGIN { printf "fit 20 files into 1920x1080: ours %.1f ms, vipsthumbnail %.1f ms, ratio %.2f\n", o, v * 1000, o / (v * 1000) }'
