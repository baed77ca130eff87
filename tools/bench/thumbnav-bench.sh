#!/usr/bin/env bash
# The page chooser's thumbnail strip over a folder of 24 MP JPEGs (6000 x 4000), 1920 pixels
# wide (thumbnav_bench under wine64): the time until every visible cell shows its thumbnail,
# cold (the engine's caches empty) and warm (the thumbnails in the preview cache), against
# Pillow's draft + thumbnail of the same visible files to the same cell size on one thread
# (the strip's thumbnails come from the one engine thread). The files are hard links of one
# JPEG (distinct paths, so each is decoded on its own); both sides read them from the
# system's file cache.
# Target: cold median <= 0.8 x Pillow.
# usage: tools/bench/thumbnav-bench.sh [pages] [cell] [runs]   (default 500, 160, 3)
#        (needs an X display; wraps itself in xvfb-run when there is none)
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 2000x600x24" "$0" "$@"
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
pages=${1:-500}
cell=${2:-160}
runs=${3:-3}
bash "$here/tools/build.sh" x64 --target thumbnav_bench jpeg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
"$here/tools/wine-run.sh" "$B/tools/bench/jpeg_bench.exe" --make "$(win "$work/page.jpg")" 1
mkdir "$work/pages"
for i in $(seq -w 1 "$pages"); do ln "$work/page.jpg" "$work/pages/p$i.jpg"; done
"$here/tools/wine-run.sh" "$B/tools/bench/thumbnav_bench.exe" "$(win "$work/pages")" "$cell" "$runs" \
  | tr -d '\r' | tee "$work/ours.txt" | grep -v '^page'
visible=$(grep '^page' "$work/ours.txt" | cut -f2 | sed 's|^Z:||; s|\\|/|g')
# shellcheck disable=SC2086
/usr/bin/python3 "$here/tools/bench/peers.py" thumbs "$cell" "$runs" $visible | tee "$work/peer.txt"
ours=$(awk -F'\t' '$1=="cold"{print $2}' "$work/ours.txt")
peer=$(awk -F'\t' '$1=="pillow_draft_thumbnail"{print $2}' "$work/peer.txt")
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "cold / Pillow\t%.2f\t(target <= 0.80)\n", o / p }'
echo "(figures taken on a machine shared with other builds and tests: compare within one run)"
