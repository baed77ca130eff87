#!/usr/bin/env bash
# Fetches and unpacks the pinned Debian bookworm source packages of the
# third-party libraries into $SRC (Debian's patches applied by dpkg-source).
# Versions are pinned to bookworm main: the security pool is not reachable
# from every mirror, so "the newest" may not be fetchable. Where a mirror has moved
# on by one Debian update of the same upstream version, "A|B" lists the pins taken.
set -euo pipefail
SRC=${SRC:?set SRC}
mkdir -p "$SRC"; cd "$SRC"
PKGS=(
  zlib=1:1.2.13.dfsg-1
  bzip2=1.0.8-5
  "xz-utils=5.4.1-1+deb12u1|5.4.1-1+deb12u2"
  libzstd=1.5.4+dfsg2-5
  lz4=1.9.4-1
  libjpeg-turbo=1:2.1.5-2
  libpng1.6=1.6.39-2+deb12u5
  giflib=5.2.1-2.5+deb12u1
  libwebp=1.2.4-0.2+deb12u1
  tiff=4.5.0-6+deb12u4
  lcms2=2.14-2+deb12u1
  openjpeg2=2.5.0-2+deb12u3
  libsquish=1.15-3
  libraw=0.20.2-2.1+deb12u1
  "libarchive=3.6.2-1+deb12u4|3.6.2-1+deb12u5"
  libde265=1.0.11-1+deb12u2
  x265=3.5-2
  googletest=1.12.1-0.2
)
for p in "${PKGS[@]}"; do
  n=${p%%=*}
  ls -d "$n"-[0-9]*/ >/dev/null 2>&1 && continue
  ok=0
  IFS='|' read -r -a vers <<<"${p#*=}"
  for v in "${vers[@]}"; do
    apt-cache showsrc "$n" 2>/dev/null | grep -qx "Version: $v" || continue
    for try in 1 2 3; do
      apt-get source -q --only-source "$n=$v" && { ok=1; break; }
      sleep 5
    done
    [ $ok = 1 ] && break
  done
  [ $ok = 1 ] || { echo "cannot fetch the source of $p" >&2; exit 1; }
done
# jxrlib: only the upstream tarball is fetchable; build-deps.sh applies the fixes it needs.
if [ ! -d jxrlib ]; then
  apt-get source -q --only-source --tar-only jxrlib=1.2~git20170615.f752187-5
  mkdir jxrlib && tar -C jxrlib --strip-components=1 -xf jxrlib_1.2~git20170615.f752187.orig.tar.xz
fi
touch .complete
