#!/usr/bin/env bash
# Makes the image tests' fixture files with Debian's tools (a ctest fixture run before
# the image tests): each script in fixtures/ fills its own folder below $1.
set -euo pipefail
out=${1:?usage: make-fixtures.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"; mkdir -p "$out"
for script in "$here"/fixtures/*.sh; do
  name=$(basename "$script" .sh)
  mkdir -p "$out/$name"
  ( cd "$out/$name" && bash "$script" ) || { echo "fixtures: $name failed" >&2; exit 1; }
done
