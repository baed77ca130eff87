#!/usr/bin/env bash
# Sets up what is missing, builds the x64 build and starts the viewer under wine64.
# usage: ./run.sh [image, folder or archive]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set). Start an X session, or run it as" >&2
  echo "     xvfb-run -a ./run.sh [path]" >&2
  exit 1
fi
bash "$here/tools/build.sh" x64 --target pixelnest
B=${PN_BUILD_DIR:-$here/build}/x64
args=()
if [ $# -gt 0 ]; then
  # -m: a path that does not exist (or whose folder does not) is passed on all the same,
  # so that the program gives its own answer
  p=$(readlink -m -- "$1")
  args=("Z:${p//\//\\}")
fi
cd "$B/release"
exec "$here/tools/wine-run.sh" ./Pixelnest.exe "${args[@]}"
