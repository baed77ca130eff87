#!/usr/bin/env bash
# run.sh hands the program the Windows form of the path it is given: a copy of run.sh runs
# beside stand-in build and wine scripts (the stand-in prints the arguments it gets), so
# nothing is built or started. usage: run-sh-test.sh CHECKOUT
set -euo pipefail
checkout=${1:?usage: run-sh-test.sh CHECKOUT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/build/x64/release" "$work/pics"
cp "$checkout/run.sh" "$work/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/tools/build.sh"
printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done\n' >"$work/tools/wine-run.sh"
chmod +x "$work/tools/"*.sh
touch "$work/pics/a.jpg"

fail=0
check() { # path given, the argument the program must get
  local got
  got=$(cd "$work/pics" && DISPLAY=:99 PN_BUILD_DIR="$work/build" bash "$work/run.sh" "$1" 2>&1 | sed -n 2p) || true
  if [ "$got" != "$2" ]; then
    echo "FAIL: run.sh '$1' passed '$got', expected '$2'"
    fail=1
  fi
}
win=${work//\//\\}
check /no/such/dir/x.jpg 'Z:\no\such\dir\x.jpg'
check "$work/pics/a.jpg" "Z:$win\\pics\\a.jpg"
check a.jpg "Z:$win\\pics\\a.jpg"
check missing/b.jpg "Z:$win\\pics\\missing\\b.jpg"
[ $fail = 0 ] && echo "run.sh passes every path on"
exit $fail
