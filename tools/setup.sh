#!/usr/bin/env bash
# Installs what a fresh Debian 12 (x86_64) machine lacks to build and test Pixelnest.
# Idempotent: when every tool is present it returns at once without touching apt.
set -euo pipefail

PKGS=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  wine64 xvfb xauth cmake ninja-build nasm dpkg-dev make python3 xz-utils
  # test-time fixture makers
  imagemagick webp p7zip-full zip libjpeg-turbo-progs x11-apps giflib-tools libtiff-tools
  libjxr-tools libopenjp2-tools x265 libde265-examples gcab genisoimage
  # the print dialog's test printer renders its PostScript jobs with Ghostscript
  ghostscript
  # the updater's signed test setups (tests/dialogs/make-setup-fixtures.sh)
  openssl osslsigncode
  # the references of tools/bench (Pillow; tjbench and libturbojpeg come with
  # libjpeg-turbo-progs above; libvips with its tools)
  python3-pil libvips-tools
  # the reference developer of the raw decoders' tests and benchmark
  libraw-bin
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done

need_src=0
if ! grep -rqsE '^(Types: .*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_src=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ]; then
  exit 0
fi

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

if [ $need_src -eq 1 ]; then
  echo "setup: adding deb-src entries for bookworm"
  $SUDO tee /etc/apt/sources.list.d/pixelnest-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi

echo "setup: installing ${missing[*]:-(sources list only)}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
