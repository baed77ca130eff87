#!/usr/bin/env bash
# Sets up what is missing, builds the x64 build and runs every test under wine64.
# Window tests need a display: a private Xvfb serves the whole run.
# usage: ./test.sh [ctest args...]      e.g. ./test.sh -R foundation
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
B=${PN_BUILD_DIR:-$here/build}/x64
bash "$here/tools/build.sh" x64
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine} PN_WINE_UNMANAGED=1

xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  WINEPREFIX=$PN_WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null || true
}
trap cleanup EXIT
fd_file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$fd_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$fd_file"); rm -f "$fd_file"
echo "test: Xvfb on $DISPLAY, wine prefix $PN_WINEPREFIX"

cd "$B"
# A test program that fails is run once more: wine's own native side has been seen to
# abort a run now and then on a loaded machine. A real fault fails both runs, and the
# log keeps the output of the first.
ctest --output-on-failure --repeat until-pass:2 -j "${PN_TEST_JOBS:-$(nproc)}" "$@"
