#!/usr/bin/env bash
# Runs the tests that change what a wine prefix holds for the whole system (the file types'
# handlers, the Windows version wine reports) in a prefix made for this run and removed after
# it, never in the shared test prefix. A fresh prefix boots in about 20 s.
# usage: own-prefix-test.sh BUILD_DIR CHECKOUT
set -euo pipefail
B=${1:?usage: own-prefix-test.sh BUILD_DIR CHECKOUT}
S=${2:?usage: own-prefix-test.sh BUILD_DIR CHECKOUT}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pn-own-prefix.XXXXXX")
export WINEPREFIX=$tmp/wine PN_WINE_TEST=1 PN_OWN_PREFIX=1
WINESERVER=/usr/lib/wine/wineserver64; [ -x "$WINESERVER" ] || WINESERVER=wineserver
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# runs a test program with a filter; the cases must have run and passed, none skipped
run_tests() { # program filter count
  local log=$tmp/log
  sh "$S/tools/wine-run.sh" "$B/$1" --gtest_filter="$2" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" = 0 ] || return 1
  grep -q "^\[  PASSED  \] $3 test" "$log" && ! grep -q "^\[  SKIPPED \]" "$log" ||
    { echo "own-prefix-test: $1 did not run its $3 case(s)"; return 1; }
}

# the registration of the real program, the shell's lookup and "start" of a picture
run_tests shell_tests.exe 'OwnPrefix.*' 1
# the Windows 8 association page as on Windows 8: its own texts and the launch button's
# box (the shared prefix reports Windows 10: the other texts and the silent launch)
sh "$S/tools/wine-run.sh" reg add 'HKCU\Software\Wine' /v Version /d win8 /f
run_tests dialogs_tests.exe 'SettingDlgTest.NewAssocPage*' 2
echo "own-prefix-test: passed"
