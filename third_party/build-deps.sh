#!/usr/bin/env bash
# Cross-builds the third-party libraries as static libraries for one mingw-w64
# triplet from the unpacked Debian sources.
#
# usage: build-deps.sh TRIPLET PREFIX [STEP...]   (default: every step)
# env:   SRC (unpacked sources, required)  WORK (throw-away build trees)  JOBS
#
# C libraries are compiled with -fexceptions: the codec wrappers throw C++
# exceptions out of the libraries' error callbacks and catch them in the wrapper,
# which needs unwind tables in every frame between the two.
set -euo pipefail

T=${1:?usage: build-deps.sh TRIPLET PREFIX [STEP...]}
P=${2:?usage: build-deps.sh TRIPLET PREFIX [STEP...]}
shift 2
SRC=${SRC:?set SRC}
B=${WORK:-$P.work}
PATCHES=$(cd "$(dirname "$0")" && pwd)/patches
L=$B/logs
JOBS=${JOBS:-$(nproc)}
mkdir -p "$B" "$P/lib/pkgconfig" "$P/include" "$L"

case $T in
  x86_64-w64-mingw32) PROC=x86_64 ;;
  i686-w64-mingw32)   PROC=i686 ;;
  *) echo "unknown triplet $T" >&2; exit 2 ;;
esac

export CC=$T-gcc-posix CXX=$T-g++-posix AR=$T-ar RANLIB=$T-ranlib \
       STRIP=$T-strip WINDRES=$T-windres RC=$T-windres
export PKG_CONFIG_LIBDIR=$P/lib/pkgconfig PKG_CONFIG_PATH=
OPT="-O2 -fexceptions"

TC=$B/toolchain.cmake
cat > "$TC" <<TCEOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $PROC)
set(CMAKE_C_COMPILER   $T-gcc-posix)
set(CMAKE_CXX_COMPILER $T-g++-posix)
set(CMAKE_RC_COMPILER  $T-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$T $P)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TCEOF

CMAKE_COMMON=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_PREFIX_PATH="$P" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS_RELEASE="$OPT -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="$OPT -DNDEBUG"
  -Wno-dev)

# cmake_build NAME SRCDIR [cmake args...]
cmake_build() {
  local name=$1 src=$2; shift 2
  rm -rf "$B/$name"
  cmake -S "$src" -B "$B/$name" "${CMAKE_COMMON[@]}" "$@"
  cmake --build "$B/$name" -j "$JOBS"
  cmake --install "$B/$name"
}
# cc_lib OUT.a "FLAGS" SRC... : compiles sources in parallel and archives them.
# Used where upstream has only a Unix Makefile or autotools, whose per-process
# overhead dominates on small libraries.
cc_lib() {
  local out=$1 flags=$2 n=0 c o; shift 2; local objs=()
  mkdir -p obj
  for f in "$@"; do
    o=obj/$(basename "${f%.*}").o; objs+=("$o")
    case $f in *.cpp|*.cc) c=$CXX ;; *) c=$CC ;; esac
    $c $flags -c "$f" -o "$o" &
    if (( ++n >= JOBS )); then wait -n || return 1; n=$((n-1)); fi
  done
  for p in $(jobs -p); do wait "$p" || return 1; done
  rm -f "$out"; $AR rcs "$out" "${objs[@]}"
}
copy_src() { rm -rf "$B/$1"; cp -a "$2" "$B/$1"; cd "$B/$1"; }

step_zlib() {
  copy_src zlib "$SRC/zlib-1.2.13.dfsg"
  CHOST=$T CFLAGS="$OPT" ./configure --static --prefix="$P"
  make -j"$JOBS" libz.a
  make install
  rm -f "$P"/lib/libz.dll* "$P"/bin/zlib1.dll
}
step_bzip2() {
  copy_src bzip2 "$SRC/bzip2-1.0.8"
  make -j"$JOBS" CC="$CC" AR="$AR" RANLIB="$RANLIB" CFLAGS="$OPT -D_FILE_OFFSET_BITS=64" libbz2.a
  install -Dm644 bzlib.h "$P/include/bzlib.h"
  install -Dm644 libbz2.a "$P/lib/libbz2.a"
}
step_xz() {
  cmake_build xz "$SRC/xz-utils-5.4.1" -DBUILD_TESTING=OFF -DHAVE_GETOPT_LONG=OFF
  printf '%s\n' "prefix=$P" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' \
    'Name: liblzma' 'Description: LZMA compression library' 'Version: 5.4.1' \
    'Cflags: -I${includedir}' 'Cflags.private: -DLZMA_API_STATIC' 'Libs: -L${libdir} -llzma' \
    > "$P/lib/pkgconfig/liblzma.pc"
  rm -f "$P"/bin/xz*.exe
}
step_zstd() {
  cmake_build zstd "$SRC/libzstd-1.5.4+dfsg2/build/cmake" \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=ON \
    -DZSTD_LEGACY_SUPPORT=OFF
}
step_lz4() {
  cmake_build lz4 "$SRC/lz4-1.9.4/build/cmake" \
    -DLZ4_BUILD_CLI=OFF -DLZ4_BUILD_LEGACY_LZ4C=OFF -DLZ4_BUNDLED_MODE=OFF
}
step_jpeg() {      # JPEG 8 interface: the codec reads its error codes and scaled-decode API
  # The SIMD dispatch reads its processor flags in every call (once per 8 x 8 block):
  # as thread-local variables they cost an emulated-TLS lookup each time under mingw
  # (about a tenth of a full-size decode). They hold the same processor-derived value
  # in every thread, so plain statics do.
  copy_src jpeg-src "$SRC/libjpeg-turbo-2.1.5"
  sed -i 's/^static THREAD_LOCAL unsigned int simd_/static unsigned int simd_/' \
    simd/x86_64/jsimd.c simd/i386/jsimd.c
  [ "$(grep -c '^static unsigned int simd_' simd/x86_64/jsimd.c simd/i386/jsimd.c |
       awk -F: '{n += $2} END {print n}')" = 4 ] || { echo "jsimd.c changed" >&2; return 1; }
  cmake_build jpeg "$B/jpeg-src" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=ON \
    -DREQUIRE_SIMD=ON -DWITH_JPEG8=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  rm -f "$P"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom,tjbench}*.exe
}
step_png() {
  # Debian's series leaves the APNG patch out (commented), so libpng keeps acTL,
  # fcTL and fdAT as unknown chunks for our own animated-PNG reader. Refuse a
  # source where it is active: libpng would then consume those chunks itself.
  if grep -q '^libpng-1.6.39-apng.patch' "$SRC/libpng1.6-1.6.39/debian/patches/series"; then
    echo "libpng source carries the APNG patch" >&2; return 1
  fi
  cmake_build png "$SRC/libpng1.6-1.6.39" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}
step_gif() {
  copy_src gif "$SRC/giflib-5.2.1"
  cc_lib libgif.a "$OPT -Wall" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c \
    gif_hash.c openbsd-reallocarray.c quantize.c
  install -Dm644 gif_lib.h "$P/include/gif_lib.h"
  install -Dm644 libgif.a "$P/lib/libgif.a"
}
step_webp() {
  cmake_build webp "$SRC/libwebp-1.2.4" \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
    -DWEBP_BUILD_LIBWEBPMUX=ON
}
step_tiff() {
  cmake_build tiff "$SRC/tiff-4.5.0" \
    -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Dlzma=ON -Dzstd=ON -Dwebp=ON \
    -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF -Dsphinx=OFF \
    -DCMAKE_C_FLAGS="-DLZMA_API_STATIC"
}
step_lcms2() {
  rm -rf "$B/lcms2"; mkdir -p "$B/lcms2"; cd "$B/lcms2"
  local s=$SRC/lcms2-2.14
  cc_lib liblcms2.a "$OPT -I$s/include -DHAVE_FUNC_ATTRIBUTE_VISIBILITY=1 -fvisibility=hidden" $s/src/*.c
  install -Dm644 liblcms2.a "$P/lib/liblcms2.a"
  install -m644 $s/include/lcms2.h $s/include/lcms2_plugin.h "$P/include/"
  sed -e "s|@prefix@|$P|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${exec_prefix}/lib|" \
      -e "s|@includedir@|\${prefix}/include|; s|@PACKAGE@|lcms2|; s|@VERSION@|2.14|" \
      -e "s|@LIB_MATH@||; s|@LIB_THREAD@||; s|@LIB_PLUGINS@||" $s/lcms2.pc.in > "$P/lib/pkgconfig/lcms2.pc"
}
step_openjpeg() {
  cmake_build openjpeg "$SRC/openjpeg2-2.5.0" \
    -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF -DBUILD_DOC=OFF \
    -DBUILD_THIRDPARTY=OFF
}
step_squish() {    # its CMake drops SSE2 on WIN32
  cmake_build squish "$SRC/libsquish-1.15" \
    -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_EXTRA=OFF \
    -DCMAKE_CXX_FLAGS="-DSQUISH_USE_SSE=2 -msse2"
}
step_jxr() {
  copy_src jxr "$SRC/jxrlib"
  # fixes for damaged files (see the patch's head)
  patch -p1 < "$PATCHES/jxrlib-damaged-input.patch"
  # Win64 is LLP64: its pointer-size test only knows __LP64__
  sed -i 's/^#if __LP64__$/#if defined(__LP64__) || defined(_WIN64)/' image/sys/ansi.h
  # mingw declares _byteswap_ulong already; jxrlib defines its own unless WIN32
  sed -i 's/^#if (defined(WIN32) && !defined(UNDER_CE)) || (defined(UNDER_CE) && defined(_ARM_))$/#if (defined(_WIN32) \&\& !defined(UNDER_CE)) || (defined(UNDER_CE) \&\& defined(_ARM_))/' image/sys/strcodec.c
  # the WIN32 paths want MSVC; take the portable __ANSI__ ones. Its asserts check file
  # contents (they would end the program on a damaged file): NDEBUG, the checks that
  # matter are in the patch and in the decoder's glue.
  local cf="-I. -Icommon/include -Iimage/sys -D__ANSI__ -DDISABLE_PERF_MEASUREMENT -DNDEBUG -UWIN32 -w $OPT"
  make -j"$JOBS" CC="$CC" CFLAGS="$cf" DIR_BUILD="$B/jxr/build" \
    "$B/jxr/build/libjpegxr.a" "$B/jxr/build/libjxrglue.a"
  $RANLIB build/libjpegxr.a; $RANLIB build/libjxrglue.a
  local i=$P/include/libjxr
  install -d $i/common $i/image $i/glue $i/test
  install -m644 common/include/*.h $i/common; install -m644 image/sys/*.h image/encode/*.h image/decode/*.h $i/image
  install -m644 jxrgluelib/*.h $i/glue; install -m644 jxrtestlib/*.h $i/test
  install -m644 build/libjpegxr.a build/libjxrglue.a "$P/lib/"
}
step_raw() {
  copy_src raw "$SRC/libraw-0.20.2"
  # a 36-entry colour filter pattern wrote past the pattern (see the patch's head)
  patch -p1 < "$PATCHES/libraw-xtrans-pattern.patch"
  # Makefile.mingw builds with LIBRAW_NOTHREADS (decoder state in statics): two
  # decoders on two threads would corrupt each other. Without it the state is per object.
  sed -i 's/-DLIBRAW_NOTHREADS//g' Makefile.mingw
  make -j"$JOBS" -f Makefile.mingw CC="$CC" CXX="$CXX" \
    CFLAGS="$OPT -I. -w -DLIBRAW_NODLL -DUSE_JPEG -DUSE_JPEG8 -DUSE_ZLIB -DUSE_LCMS2 -I$P/include" \
    lib/libraw.a
  $RANLIB lib/libraw.a
  install -d "$P/include/libraw"; cp -a libraw/*.h "$P/include/libraw/"
  install -Dm644 lib/libraw.a "$P/lib/libraw.a"
}
# Accessors that our archive library "Vor32.dll" (dlls/vor) needs and libarchive keeps
# private: whether a 7-Zip, RAR or RAR5 archive is solid (one compressed stream over
# several entries), and for a seekable ZIP reader the local-header offset of the current
# entry and a jump to the entry at such an offset, so that one entry of a large ZIP is
# read without walking the headers before it. Appended to the readers' own files, where
# their structures are visible; no existing line changes. The DLL declares them.
archive_accessors() {
  cat >> libarchive/archive_read_support_format_7zip.c <<'EOF'

/* 1 when some folder (compressed stream) holds more than one entry, 0 when none does,
 * -1 when the active format is not 7-Zip. Valid once the first header was read. */
int
archive_read_7zip_is_solid(struct archive *_a)
{
	struct archive_read *a = (struct archive_read *)_a;
	struct _7zip *zip;
	uint64_t i;

	if (a->format == NULL ||
	    a->format->read_header != archive_read_format_7zip_read_header)
		return (-1);
	zip = (struct _7zip *)a->format->data;
	for (i = 0; i < zip->si.ci.numFolders; i++)
		if (zip->si.ci.folders[i].numUnpackStreams > 1)
			return (1);
	return (0);
}
EOF
  cat >> libarchive/archive_read_support_format_rar.c <<'EOF'

/* 1 when the archive header marks a solid RAR archive, 0 when not, -1 when the active
 * format is not RAR. Valid once the first header was read. */
int
archive_read_rar_is_solid(struct archive *_a)
{
	struct archive_read *a = (struct archive_read *)_a;

	if (a->format == NULL ||
	    a->format->read_header != archive_read_format_rar_read_header)
		return (-1);
	return ((((struct rar *)a->format->data)->main_flags & MHD_SOLID) ? 1 : 0);
}
EOF
  cat >> libarchive/archive_read_support_format_rar5.c <<'EOF'

/* As archive_read_rar_is_solid, for RAR5. */
int
archive_read_rar5_is_solid(struct archive *_a)
{
	struct archive_read *a = (struct archive_read *)_a;

	if (a->format == NULL || a->format->read_header != rar5_read_header)
		return (-1);
	return (((struct rar5 *)a->format->data)->main.solid ? 1 : 0);
}
EOF
  cat >> libarchive/archive_read_support_format_zip.c <<'EOF'

/* The local-header offset of the entry whose header a seekable ZIP reader read last;
 * -1 for any other reader, before the first header and after the last. */
int64_t
archive_read_zip_entry_offset(struct archive *_a)
{
	struct archive_read *a = (struct archive_read *)_a;
	struct zip *zip;

	if (a->format == NULL ||
	    a->format->read_header != archive_read_format_zip_seekable_read_header)
		return (-1);
	zip = (struct zip *)a->format->data;
	return (zip->entry != NULL ? zip->entry->local_header_offset : -1);
}

/* Makes the next archive_read_next_header() of a seekable ZIP reader that has read a
 * header return the entry whose local header lies at offset, without reading the
 * headers between. ARCHIVE_OK; ARCHIVE_FAILED for any other reader, after the last
 * entry, for an offset that no entry has, and for the first entry (a new reader reads
 * that one first). */
int
archive_read_zip_seek_entry(struct archive *_a, int64_t offset)
{
	struct archive_read *a = (struct archive_read *)_a;
	struct zip *zip;
	struct zip_entry *e, *prev = NULL;

	if (a->format == NULL ||
	    a->format->read_header != archive_read_format_zip_seekable_read_header)
		return (ARCHIVE_FAILED);
	zip = (struct zip *)a->format->data;
	if (zip->entry == NULL)
		return (ARCHIVE_FAILED);
	for (e = (struct zip_entry *)ARCHIVE_RB_TREE_MIN(&zip->tree); e != NULL;
	    e = (struct zip_entry *)__archive_rb_tree_iterate(&zip->tree,
	    &e->node, ARCHIVE_RB_DIR_RIGHT)) {
		if (e->local_header_offset == offset) {
			if (prev == NULL)
				return (ARCHIVE_FAILED);
			zip->entry = prev;
			return (ARCHIVE_OK);
		}
		prev = e;
	}
	return (ARCHIVE_FAILED);
}
EOF
}
step_archive() {
  copy_src archive-src "$SRC/libarchive-3.6.2"
  # mingw ships <bcrypt.h> and libbcrypt.a in lower case; without this fix CNG (and
  # with it WinZip AES) silently disappears on a case-sensitive file system.
  sed -i 's/"Bcrypt.h"/"bcrypt.h"/; s/APPEND ADDITIONAL_LIBS "Bcrypt"/APPEND ADDITIONAL_LIBS "bcrypt"/' CMakeLists.txt
  archive_accessors
  rm -rf "$B/archive"
  # Preset try_run results: cmake 3.25 crashes on CHECK_C_SOURCE_RUNS when cross-compiling.
  cmake -S "$B/archive-src" -B "$B/archive" "${CMAKE_COMMON[@]}" \
    -DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT= \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=ON \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_LZO=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON -DENABLE_ZSTD=ON -DENABLE_LZ4=ON \
    -DWINDOWS_VERSION=WIN7
  cmake --build "$B/archive" -j "$JOBS" --target archive_static
  install -m644 "$B/archive/libarchive/libarchive_static.a" "$P/lib/libarchive.a"
  install -m644 libarchive/archive.h libarchive/archive_entry.h "$P/include/"
}
step_de265() {
  cmake_build de265 "$SRC/libde265-1.0.11" \
    -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
}
step_x265() {      # 8-bit only
  cmake_build x265 "$SRC/x265-3.5/source" \
    -DENABLE_SHARED=OFF -DENABLE_CLI=OFF -DHIGH_BIT_DEPTH=OFF -DENABLE_HDR10_PLUS=OFF \
    -DENABLE_ASSEMBLY=ON -DENABLE_PIC=OFF
}
step_gtest() {
  cmake_build gtest "$SRC/googletest-1.12.1" \
    -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON
}

run_step() {
  local s=$1 t0=$SECONDS st
  set +e   # errexit is ignored inside an if-tested subshell: test $? instead
  ( set -ex; cd "$B"; step_$s ) > "$L/$s.log" 2>&1
  if [ $? -eq 0 ]; then st=ok; else st=FAIL; fi
  set -e
  printf '%-9s %-5s %4ds  (%s)\n' "$s" "$st" $((SECONDS - t0)) "$T"
  [ $st = ok ] || { tail -40 "$L/$s.log"; return 1; }
}

if [ $# -gt 0 ]; then
  for s in "$@"; do run_step "$s"; done
else
  for s in zlib bzip2 xz zstd lz4; do run_step $s; done
  # libarchive's configure is a long serial run of checks: overlap it with the rest
  run_step archive & apid=$!
  rc=0
  for s in jpeg png gif webp tiff lcms2 openjpeg squish jxr raw de265 x265 gtest; do
    run_step $s || { rc=1; break; }
  done
  wait $apid || rc=1
  exit $rc
fi
