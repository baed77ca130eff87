#!/usr/bin/env bash
# Times WORKER_CMD_SHOW_CURRENT of a 6000 x 4000 JPEG fitted into 1920 x 1080, not cached
# and cached (engine_bench under wine64), against a plain decode at the same reduced size
# and the same resize through the image library in the same process, and prints the
# median and the maximum of each with the ratios (the engine's own overhead).
# Target: engine_uncached / plain_decode_fit <= 1.15.
# usage: tools/bench/engine-bench.sh [runs]   (default 50)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-50}
bash "$here/tools/build.sh" x64 --target engine_bench jpeg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
"$here/tools/wine-run.sh" "$B/tools/bench/jpeg_bench.exe" --make "$(win "$work/photo.jpg")" 1
"$here/tools/wine-run.sh" "$B/tools/bench/engine_bench.exe" "$(win "$work/photo.jpg")" "$runs"
