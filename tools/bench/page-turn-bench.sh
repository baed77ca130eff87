#!/usr/bin/env bash
# Page turns of the real program (x64 build under wine64) driven by keys: a folder of 60
# JPEGs of 6000 x 4000 (24 MP) and a CBZ of the same pages, made at run time, fitted into a
# 1000 x 700 window. Prints the time from a PageDown to the next page's marker on screen
# for prefetched pages and for cold ones (median, max), and the time to the CBZ's first
# page (median and minimum of seven starts) beside a bare wine window's start to its first
# paint (started alternately with the program) and beside bsdtar listing and extracting it
# plus djpeg decoding it, in the same run. The load average is printed before and after.
# Targets: a prefetched page on screen within 16 ms; the first CBZ page within 1.5 times
# the bare window's first paint.
# usage: tools/bench/page-turn-bench.sh        (needs an X display; wraps itself in
#                                               xvfb-run when there is none)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
bash "$here/tools/build.sh" x64 --target pixelnest page_turn_bench >/dev/null
B=${PN_BUILD_DIR:-$here/build}/x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
bench="$B/tools/bench/page_turn_bench.exe"

# A portable copy of the release folder with a known window and fitted pages.
cp -r "$B/release" "$work/app"
printf '[config]\r\nis_portable=1\r\n' > "$work/app/config.ini"
printf '[setting]\r\nwnd_l=100\r\nwnd_t=80\r\nwnd_r=1100\r\nwnd_b=780\r\nmaximizeStatus=0\r\nnStretchModeN=1\r\nnStretchModeA=1\r\nnPageTurnEffect=0\r\n' \
  > "$work/app/setting.ini"

mkdir "$work/pages"
"$here/tools/wine-run.sh" "$bench" --make "$(win "$work/pages")" 60
(cd "$work/pages" && bsdtar --format zip --options zip:compression=store -cf "$work/book.cbz" p*.jpg)

# The reference: list the archive, extract the first page and decode it (median of 5).
ref=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  bsdtar -tf "$work/book.cbz" >/dev/null
  bsdtar -xOf "$work/book.cbz" p01.jpg | djpeg >/dev/null
  t1=$(date +%s%N)
  ref+=($(( (t1 - t0) / 1000 )))
done
ref_us=$(printf '%s\n' "${ref[@]}" | sort -n | sed -n 3p)

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
out=$("$here/tools/wine-run.sh" "$bench" --run "$(win "$work/app/Pixelnest.exe")" \
      "$(win "$work/pages")" "$(win "$work/book.cbz")") || { echo "$out"; exit 1; }
echo "$out"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-28s %8.2f ms (bsdtar list + extract + djpeg decode, median of 5)\n' \
  "reference first page" "$(echo "$ref_us / 1000" | bc -l)"
echo "$out" | awk -v ref="$ref_us" '
  /prefetched page on screen/ { printf "prefetched median %.2f ms against the 16 ms target: %s\n", $6, ($6 <= 16 ? "met" : "NOT met") }
  /CBZ first page from start/ { from = $(NF - 6); fromMin = $(NF - 3) }
  /CBZ first page from window/ { after = $(NF - 6) }
  /bare window first paint/ { bare = $(NF - 6); bareMin = $(NF - 3) }
  END {
    printf "CBZ first page / bsdtar + djpeg: %.2f from the start, %.2f from the window\n", from / (ref / 1000), after / (ref / 1000)
    if (bare > 0) printf "CBZ first page / bare window first paint: medians %.2f, minimums %.2f (target 1.5): %s\n", from / bare, fromMin / bareMin, (from <= 1.5 * bare ? "met" : "NOT met")
  }'
