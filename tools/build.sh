#!/usr/bin/env bash
# Configures and builds one triplet. usage: tools/build.sh x64|x86 [cmake build args...]
#   x64: x86_64-w64-mingw32 into build/x64 (the build the tests run under wine64)
#   x86: i686-w64-mingw32 into build/x86 (the 32-bit release; compiled, never run here)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case ${1:?usage: tools/build.sh x64|x86} in
  x64) T=x86_64-w64-mingw32 ;;
  x86) T=i686-w64-mingw32 ;;
  *) echo "usage: tools/build.sh x64|x86" >&2; exit 2 ;;
esac
arch=$1; shift
bash "$here/tools/setup.sh"
prefix=$(bash "$here/tools/deps.sh" "$T")
B=${PN_BUILD_DIR:-$here/build}/$arch
tests=ON; [ "$arch" = x86 ] && tests=OFF
if [ ! -f "$B/build.ninja" ] || ! grep -qs "PN_DEPS_PREFIX:PATH=$prefix\$" "$B/CMakeCache.txt"; then
  cmake -S "$here" -B "$B" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$T.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPN_DEPS_PREFIX:PATH="$prefix" -DPN_TESTS=$tests \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/tools/wine-run.sh" >/dev/null
fi
cmake --build "$B" "$@"
