#!/usr/bin/env bash
# Sets up what is missing, builds the x64 build and runs every test under wine64.
# Window tests need a display: a private Xvfb serves the whole run.
# usage: ./test.sh [ctest args...]      e.g. ./test.sh -R foundation
# A test that fails fails the run: there is no second try.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
B=${PN_BUILD_DIR:-$here/build}/x64
start=$SECONDS
bash "$here/tools/build.sh" x64
built=$SECONDS
# The test prefix: its own settings and heap checking (tools/wine-run.sh, PN_WINE_TEST).
export PN_WINEPREFIX=${PN_WINEPREFIX:-$B/wine} PN_WINE_TEST=1

xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  WINEPREFIX=$PN_WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null || true
}
trap cleanup EXIT
# A server of the prefix left running (by a program or benchmark run by hand, on another
# display or none) would serve this run with that display's screen: the run starts its own.
cleanup
fd_file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$fd_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$fd_file"); rm -f "$fd_file"

cd "$B"
echo "test: build done in $((built - start)) s ($B)"
echo "test: display $DISPLAY (private Xvfb)"
echo "test: wine prefix $PN_WINEPREFIX (remove it for a fresh one; run.sh uses its own)"
echo "test: test programs (ctest time-out in s):"
ctest --show-only=json-v1 "$@" 2>/dev/null | python3 -c '
import json, os, sys
for t in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    cmd = t.get("command", [])
    what = os.path.basename(cmd[1]) if len(cmd) > 1 else ""
    print("  %-18s %5s  %s" % (t["name"], props.get("TIMEOUT", "-"), what))
' || true
rc=0
ctest --output-on-failure -j "${PN_TEST_JOBS:-$(nproc)}" "$@" || rc=$?
echo "test: tests done in $((SECONDS - built)) s"
exit $rc
