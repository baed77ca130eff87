#!/usr/bin/env bash
# Makes sure the third-party libraries for a triplet are built and prints their prefix.
# They are cached outside the work tree, keyed by the hash of the recipe, so a warm
# machine rebuilds nothing. usage: tools/deps.sh TRIPLET
set -euo pipefail
T=${1:?usage: tools/deps.sh TRIPLET}
here=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${PN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pixelnest}
src_key=$(sha256sum "$here/third_party/fetch-sources.sh" | cut -c1-12)
key=$(cat "$here/third_party/fetch-sources.sh" "$here/third_party/build-deps.sh" \
        "$here"/third_party/patches/* | sha256sum | cut -c1-12)
SRC=$CACHE/src-$src_key
PREFIX=$CACHE/deps-$key/$T
mkdir -p "$CACHE"

(
  flock 9
  if [ ! -f "$SRC/.complete" ]; then
    echo "deps: fetching sources into $SRC" >&2
    SRC=$SRC bash "$here/third_party/fetch-sources.sh" >"$CACHE/fetch-$src_key.log" 2>&1 ||
      { tail -20 "$CACHE/fetch-$src_key.log" >&2; exit 1; }
  fi
) 9>"$CACHE/.src.lock"

# One lock per recipe and triplet: a build of another recipe (another work tree) never
# holds up a tree whose libraries are complete.
if [ ! -f "$PREFIX/.complete" ]; then
  (
    flock 9
    if [ ! -f "$PREFIX/.complete" ]; then
      echo "deps: building the libraries for $T (several minutes, once)" >&2
      rm -rf "$PREFIX" "$PREFIX.work"
      SRC=$SRC WORK=$PREFIX.work bash "$here/third_party/build-deps.sh" "$T" "$PREFIX" >&2
      rm -rf "$PREFIX.work"
      touch "$PREFIX/.complete"
    fi
  ) 9>"$CACHE/.deps-$key-$T.lock"
fi
echo "$PREFIX"
