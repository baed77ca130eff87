#!/usr/bin/env bash
# Times the archive library "Vor32.dll" (vor_bench under wine64) against bsdtar (libarchive's
# own tool, native) in the same run on the same archives, and prints the figures with their
# ratios (ours / bsdtar; below 1 is faster).
# usage: tools/bench/vor-bench.sh [runs]
#
# Archives: a 500-page CBZ (pages of 150 to 250 KB of JPEG-like, incompressible bytes,
# stored) and the same pages as a solid CB7 (LZMA2). For each: listing every entry, and
# extracting the first, middle and last page into memory with a new object, against
# `bsdtar -tf` and `bsdtar -xOf ARCHIVE PAGE >/dev/null`; extracting every page into a new
# folder (the viewer's road for a solid archive) against `bsdtar -xf ARCHIVE -C FOLDER`,
# with the time that merely writing files of those sizes takes under wine beside it;
# then, ours only, the pages with the archive already open (the viewer paging through it).
# Best of [runs] (default 5).
# bsdtar's times include its process start (about 1 ms); ours leave wine's start out.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
bash "$here/tools/build.sh" x64 --target vor_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
command -v bsdtar >/dev/null ||
  $SUDO apt-get install -y -q --no-install-recommends libarchive-tools >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }

mkdir "$work/pages"
python3 - "$work" <<'PY'
import os, random, sys, zipfile
work = sys.argv[1]
r = random.Random(500)
names = []
for i in range(1, 501):
    name = "page%03d.jpg" % i
    with open(os.path.join(work, "pages", name), "wb") as f:
        f.write(os.urandom(r.randint(150, 250) * 1024))
    names.append(name)
with zipfile.ZipFile(os.path.join(work, "book.cbz"), "w", zipfile.ZIP_STORED) as z:
    for name in names:
        z.write(os.path.join(work, "pages", name), name)
PY
( cd "$work/pages" && 7z a -bd -bso0 -t7z -ms=on -mx1 ../book.cb7 page*.jpg )
pages=(page001.jpg page250.jpg page500.jpg)

# best wall time in ms of a command run $runs times
best_ms() {
  local best= t0 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    "$@" >/dev/null
    t=$(( ($(date +%s%N) - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v t="$best" 'BEGIN { printf "%.3f", t / 1000 }'
}

for archive in book.cbz book.cb7; do
  file=$work/$archive
  mkdir -p "$work/ours-$archive"
  "$here/tools/wine-run.sh" "$B/tools/bench/vor_bench.exe" "$(win "$B/release/dll/Vor32.dll")" \
    "$(win "$file")" "$runs" "$(win "$work/ours-$archive")" "${pages[@]}" >"$work/ours.txt"
  rm -rf "$work/ours-$archive"
  echo "$archive: 500 pages, $(( $(stat -c %s "$file") / 1048576 )) MiB"
  printf '  %-22s %10s %10s %7s\n' "" "ours ms" "bsdtar ms" ratio
  ours=$(awk '$1 == "list" {print $2}' "$work/ours.txt")
  ref=$(best_ms bsdtar -tf "$file")
  awk -v o="$ours" -v r="$ref" 'BEGIN { printf "  %-22s %10.2f %10.2f %7.2f\n", "list", o, r, o / r }'
  for page in "${pages[@]}"; do
    ours=$(awk -v p="$page" '$1 == "cold" && $2 == p {print $3}' "$work/ours.txt")
    ref=$(best_ms bsdtar -xOf "$file" "$page")
    awk -v o="$ours" -v r="$ref" -v p="$page" \
      'BEGIN { printf "  %-22s %10.2f %10.2f %7.2f\n", "open+extract " p, o, r, o / r }'
  done
  ours=$(awk '$1 == "all" {print $2}' "$work/ours.txt")
  best=
  for run in $(seq "$runs"); do
    rm -rf "$work/ref"; mkdir "$work/ref"
    t0=$(date +%s%N)
    bsdtar -xf "$file" -C "$work/ref"
    t=$(( ($(date +%s%N) - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  rm -rf "$work/ref"
  awk -v o="$ours" -v r="$best" \
    'BEGIN { printf "  %-22s %10.2f %10.2f %7.2f\n", "extract all", o, r / 1000, o / (r / 1000) }'
  ours=$(awk '$1 == "floor" {print $2}' "$work/ours.txt")
  awk -v o="$ours" 'BEGIN { printf "  %-22s %10.2f %10s %7s\n", "  same files, bare write", o, "-", "-" }'
  for page in "${pages[@]}"; do
    ours=$(awk -v p="$page" '$1 == "open" && $2 == p {print $3}' "$work/ours.txt")
    awk -v o="$ours" -v p="$page" \
      'BEGIN { printf "  %-22s %10.2f %10s %7s\n", "extract (open) " p, o, "-", "-" }'
  done
done
