#!/usr/bin/env bash
# Makes the 32-bit release folder: out/Pixelnest-x86 with the exe, "dll", "data", "langs",
# "icons".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/build.sh" x86
B=${PN_BUILD_DIR:-$here/build}/x86
out=$here/out/Pixelnest-x86
rm -rf "$out"; mkdir -p "$out"
cp -a "$B/release/." "$out/"
echo "release: $out"
