#!/usr/bin/env bash
# Times the DNG and camera-RAW decoders (raw_bench under wine64) against dcraw_emu
# (Debian's libraw-bin, the same LibRaw 0.20.2) with equal options on one thread, in the
# same run on the same file, and prints the figures with their ratios.
# usage: tools/bench/raw-bench.sh [seconds per measurement]
#
# The file: a 6000 x 4000 (24 MP) colour-filter-array DNG of 16-bit samples with a
# 1600 x 1066 JPEG preview, made by the tests' DNG writer.
# 1. XBitmap::LoadFromFile of the DNG through the DNG decoder (default crop, camera white
#    balance, sRGB, 8 bits) against "dcraw_emu -w -R <the same raw options>".
# 2. The same bytes named .NEF through "libraw32.dll" against "dcraw_emu -w".
# 3. The DNG's preview load (header with the raw data read, then the preview decoded)
#    against the same development by dcraw_emu, for scale.
# Targets: ratio <= 1.25 for 1 and 2. dcraw_emu's time is its whole run (open, unpack,
# development, the PPM written to /dev/null), ours the load in one process; both the
# best of the runs over the measuring time. OMP_NUM_THREADS=1 keeps dcraw_emu on one thread (our LibRaw has no OpenMP).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-5}
bash "$here/tools/build.sh" x64 --target raw_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine} OMP_NUM_THREADS=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench() { "$here/tools/wine-run.sh" "$B/tools/bench/raw_bench.exe" "$@" | tr -d '\r'; }

bench --make "$(win "$work/photo.dng")"
cp "$work/photo.dng" "$work/photo.nef"
# dcraw_emu's -R for what the DNG decoder sets: LibRaw's default raw processing options
# and the DNG default crop.
options=$(bench --dng-options)

# The best wall time of dcraw_emu runs over at least the measuring time (3 runs at
# least), in ms: the same rule as ours.
dcraw() {
  local best= t0 t1 ms start runs=0
  start=$(date +%s%N)
  while [ $runs -lt 3 ] || [ $(( ($(date +%s%N) - start) / 1000000 )) -lt $((seconds * 1000)) ]; do
    t0=$(date +%s%N)
    dcraw_emu -w "$@" -Z /dev/null >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    runs=$((runs + 1))
  done
  echo "$best"
}

printf '%-36s %10s %12s %7s %7s\n' work "ours ms" "dcraw_emu" ratio target
row() { awk -v n="$1" -v o="$2" -v r="$3" -v t="$4" \
  'BEGIN { printf "%-36s %10.1f %12.1f %7.2f %7s\n", n, o, r, o / r, t }'; }
read -r ours size < <(bench --load "$(win "$work/photo.dng")" "$seconds" | awk '{print $2, $5 "x" $7}')
ref=$(dcraw -R "$options" "$work/photo.dng")
row "develop photo.dng ($size)" "$ours" "$ref" 1.25
read -r ours size < <(bench --load "$(win "$work/photo.nef")" "$seconds" | awk '{print $2, $5 "x" $7}')
refNef=$(dcraw "$work/photo.nef")
row "develop photo.nef ($size, DLL)" "$ours" "$refNef" 1.25
read -r ours size < <(bench --load "$(win "$work/photo.dng")" "$seconds" --preview | awk '{print $2, $5 "x" $7}')
row "preview of photo.dng ($size)" "$ours" "$ref" -
echo "(dcraw_emu $(dpkg-query -W -f='${Version}' libraw-bin), OMP_NUM_THREADS=1; ours under wine64)"
