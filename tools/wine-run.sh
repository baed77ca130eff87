#!/bin/sh
# Runs a Windows x64 program under wine64 (ctest's emulator; fine by hand too).
# - A private prefix (WINEPREFIX, default beside the build) with no Mono/Gecko prompts.
# - One persistent wineserver, booted once under a lock so parallel tests share it.
# - Under test (PN_WINE_UNMANAGED=1, set by test.sh) windows are not managed (see below).
# - Output through files: wine's service processes inherit the caller's pipes and
#   outlive the program, which would make ctest wait for them.
: "${WINEPREFIX:=${PN_WINEPREFIX:-${PN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pixelnest}/wine64}}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ftp_proxy no_proxy NO_PROXY all_proxy ALL_PROXY
WINESERVER=/usr/lib/wine/wineserver64; [ -x "$WINESERVER" ] || WINESERVER=wineserver
WINE=/usr/lib/wine/wine64; [ -x "$WINE" ] || WINE=wine64
mkdir -p "$WINEPREFIX"
(
  flock 9
  # exit 0: this call started the server, so boot the prefix (once, detached)
  if "$WINESERVER" -p"${WINE_PERSIST:-120}" </dev/null >/dev/null 2>&1 9>&-; then
    "$WINE" wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
  # The test display has no window manager. In its default (managed) mode wine's X11 driver
  # waits up to two seconds for one to acknowledge every hidden captioned window; unmanaged,
  # wine places, activates and focuses the windows itself, which is all that happens without
  # a window manager anyway. Set once per prefix, only for the test prefix: the viewer
  # started by run.sh lives on the user's desktop with its window manager.
  if [ "${PN_WINE_UNMANAGED:-0}" = 1 ] && [ ! -e "$WINEPREFIX/.x11-unmanaged" ]; then
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >/dev/null 2>&1 9>&- && : >"$WINEPREFIX/.x11-unmanaged"
  fi
) 9>"$WINEPREFIX/.wine-run.lock"
out=$(mktemp) err=$(mktemp)
"$WINE" "$@" >"$out" 2>"$err"
rc=$?
cat "$out"; cat "$err" >&2; rm -f "$out" "$err"
exit $rc
