#!/usr/bin/env bash
# Times the file list's sort by name (sort_bench under wine64) at each thread depth against
# a plain std::sort of the same names with the same natural-order comparison, in one run,
# and prints the figures with their ratios.
# usage: tools/bench/sort-bench.sh [N [RUNS]]   (default 100000 items, best of 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bash "$here/tools/build.sh" x64 --target sort_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
"$here/tools/wine-run.sh" "$B/tools/bench/sort_bench.exe" "$@"
