#!/bin/sh
# Runs a Windows x64 program under wine64 (ctest's emulator; fine by hand too).
# - A private prefix (WINEPREFIX, default beside the build) with no Mono/Gecko prompts.
# - One persistent wineserver, booted once under a lock so parallel tests share it.
# - Output through files: wine's service processes inherit the caller's pipes and
#   outlive the program, which would make ctest wait for them.
# - Standard input is /dev/null unless PN_WINE_STDIN=1 (a benchmark served over its
#   input, tools/bench/alternate.py).
# - Under test (PN_WINE_TEST=1, set by test.sh; a prefix of its own):
#   * windows are not managed (see below);
#   * a crash never opens wine's crash dialog, which would wait for a click nobody makes
#     (the test programs report and exit on their own, see tests/support/TestMain.cpp);
#   * wine's heap checking is on: every block gets a checked tail and freed blocks are
#     filled and kept aside for a while, so the test programs' heap validation sees a write
#     past a block or into a freed one; damage wine itself notices (err:heap, or a block
#     freed twice) fails the run.
: "${WINEPREFIX:=${PN_WINEPREFIX:-${PN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pixelnest}/wine64}}"
heapcheck=0
if [ "${PN_WINE_TEST:-0}" = 1 ]; then
  heapcheck=1
  # warn+heap is what switches the checking on (tail and free checks, parameter checks).
  : "${WINEDEBUG:=-all,err+heap,warn+heap}"
fi
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ftp_proxy no_proxy NO_PROXY all_proxy ALL_PROXY
WINESERVER=/usr/lib/wine/wineserver64; [ -x "$WINESERVER" ] || WINESERVER=wineserver
WINE=/usr/lib/wine/wine64; [ -x "$WINE" ] || WINE=wine64
mkdir -p "$WINEPREFIX"
(
  flock 9
  # exit 0: this call started the server, so boot the prefix (once, detached)
  if "$WINESERVER" -p"${WINE_PERSIST:-120}" </dev/null >/dev/null 2>&1 9>&-; then
    WINEDEBUG=-all "$WINE" wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
  # Set once per test prefix, never in run.sh's: the viewer lives on the user's desktop with
  # its window manager and crash dialog.
  # The test display has no window manager. In its default (managed) mode wine's X11 driver
  # waits up to two seconds for one to acknowledge every hidden captioned window; unmanaged,
  # wine places, activates and focuses the windows itself, which is all that happens without
  # a window manager anyway. ShowCrashDialog 0: wine's crash debugger prints its report and
  # ends instead of showing a dialog.
  if [ "${PN_WINE_TEST:-0}" = 1 ] && [ ! -e "$WINEPREFIX/.pn-test-prefix" ]; then
    WINEDEBUG=-all "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >/dev/null 2>&1 9>&- &&
      WINEDEBUG=-all "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
        /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 9>&- &&
      : >"$WINEPREFIX/.pn-test-prefix"
  fi
) 9>"$WINEPREFIX/.wine-run.lock"
out=$(mktemp) err=$(mktemp)
# (a command started with & reads /dev/null, unless its input is given explicitly)
if [ "${PN_WINE_STDIN:-0}" = 1 ]; then exec 3<&0; else exec 3</dev/null; fi
"$WINE" "$@" <&3 >"$out" 2>"$err" 3<&- &
wine_pid=$!
# Shown as it comes, so that a program killed at its time-out still leaves its output in the
# log; each tail ends (after a last read) when the program has ended.
tail -n +1 -f --pid=$wine_pid "$out" &
tail_out=$!
tail -n +1 -f --pid=$wine_pid "$err" >&2 &
tail_err=$!
wait $wine_pid
rc=$?
wait $tail_out $tail_err
if [ "$heapcheck" = 1 ] && [ "$rc" = 0 ] &&
   grep -Eq ':err:heap:|:warn:heap:.*(freed block|invalid|overwritten)' "$err"; then
  echo "wine-run: wine found a damaged heap or a block freed twice (heap lines above)" >&2
  rc=1
fi
rm -f "$out" "$err"
exit $rc
