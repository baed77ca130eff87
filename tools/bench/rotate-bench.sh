#!/usr/bin/env bash
# Times the rotation of EXIF orientations 5 to 8 (rotate_bench under wine64) against a
# plain copy of the same bitmap in the same run, and prints the figures with their
# ratios. Target: ratio <= 2.
# usage: tools/bench/rotate-bench.sh [WIDTH HEIGHT [SECONDS [THREADS]]]   (default 6000 4000 2,
#        the worker pool's own thread count)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bash "$here/tools/build.sh" x64 --target rotate_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
"$here/tools/wine-run.sh" "$B/tools/bench/rotate_bench.exe" "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
