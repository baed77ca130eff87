#!/usr/bin/env bash
# Page turns through a folder of JPEGs (24 unless given) of 6000 x 4000 (24 MP) with prefetching on,
# fitted into 1920 x 1080 (prefetch_bench under wine64): the time from the show command to
# the view ready for a page the idle steps prefetched and for a cold one (median, 95th
# percentile, max), and the peak of the cache's image bytes against its budget. The load
# average is printed before and after (the machine may be shared).
# Targets: prefetched median under 10 ms and 95th percentile under 16 ms, every page
# prefetched within 5 s of idle steps; the peak never above the budget.
# usage: tools/bench/prefetch-bench.sh [pages] [budget MB]   (default 24, 300)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
pages=${1:-24}
budget=${2:-300}
bash "$here/tools/build.sh" x64 --target prefetch_bench jpeg_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
"$here/tools/wine-run.sh" "$B/tools/bench/jpeg_bench.exe" --make "$(win "$work/page.jpg")" 1
mkdir "$work/pages"
for i in $(seq -w 1 "$pages"); do cp "$work/page.jpg" "$work/pages/p$i.jpg"; done
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/tools/wine-run.sh" "$B/tools/bench/prefetch_bench.exe" "$(win "$work/pages")" "$budget"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
