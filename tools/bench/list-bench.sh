#!/usr/bin/env bash
# Peak memory of listing an archive of many tiny entries: the program's listing (list_bench
# under wine64: the archive library's listing and the file list's items, as the main window
# keeps them) against bsdtar listing the same archive (native), in one run; prints both peaks
# and the growth over the program's own start, with the machine's load beside them.
# usage: tools/bench/list-bench.sh [entries]   (default 100000)
#
# The archive: a stored ZIP of [entries] entries of 16 bytes, "book/page000001.jpg" ...
# bsdtar's figure is its whole process (it streams the listing and keeps nothing); ours is
# the growth of the working set over the state before the listing, and wine's own part of
# the process (tens of MiB) is left out that way. The machine may be shared: note the load.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
entries=${1:-100000}
bash "$here/tools/build.sh" x64 --target list_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
command -v bsdtar >/dev/null ||
  $SUDO apt-get install -y -q --no-install-recommends libarchive-tools >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }

python3 - "$work/book.zip" "$entries" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(1, int(sys.argv[2]) + 1):
        z.writestr("book/page%06d.jpg" % i, b"0123456789abcdef")
PY

"$here/tools/wine-run.sh" "$B/tools/bench/list_bench.exe" "$(win "$B/release/dll/Vor32.dll")" \
  "$(win "$work/book.zip")" >"$work/ours.txt"
ref_kib=$(python3 - "$work/book.zip" <<'PY'
import resource, subprocess, sys
subprocess.run(["bsdtar", "-tf", sys.argv[1]], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)
echo "listing $entries entries ($(( $(stat -c %s "$work/book.zip") / 1048576 )) MiB ZIP); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v ref="$ref_kib" -v n="$entries" '
  $1 == "entries" { count = $2 } $1 == "start_mib" { start = $2 }
  $1 == "peak_mib" { peak = $2 } $1 == "ms" { ms = $2 }
  END {
    grow = peak - start; r = ref / 1024
    printf "  %-34s %10s %10s\n", "", "ours", "bsdtar"
    printf "  %-34s %10d %10s\n", "entries listed", count, "-"
    printf "  %-34s %10.1f %10.1f\n", "peak MiB (ours: growth)", grow, r
    printf "  %-34s %10.0f %10s\n", "bytes per entry (ours: growth)", grow * 1048576 / n, "-"
    printf "  %-34s %10.2f\n", "ratio ours / bsdtar", grow / r
    printf "  %-34s %10d\n", "listing time ms (ours)", ms
  }' "$work/ours.txt"
