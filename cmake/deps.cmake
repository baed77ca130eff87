# Imported targets for the static third-party prefix built by third_party/build-deps.sh.
# The "linking statically" macros travel with the targets so no consumer forgets them.
if(NOT PN_DEPS_PREFIX OR NOT EXISTS ${PN_DEPS_PREFIX}/lib)
  message(FATAL_ERROR "PN_DEPS_PREFIX must name the prefix built by tools/deps.sh")
endif()
set(_pn_inc ${PN_DEPS_PREFIX}/include)

function(pn_dep name file)
  cmake_parse_arguments(A "" "" "DEFS;LINK;INC" ${ARGN})
  if(NOT EXISTS ${PN_DEPS_PREFIX}/lib/${file})
    message(FATAL_ERROR "missing ${PN_DEPS_PREFIX}/lib/${file}")
  endif()
  add_library(deps::${name} STATIC IMPORTED GLOBAL)
  set(inc ${_pn_inc})
  foreach(d IN LISTS A_INC)
    list(APPEND inc ${_pn_inc}/${d})
  endforeach()
  set_target_properties(deps::${name} PROPERTIES
    IMPORTED_LOCATION ${PN_DEPS_PREFIX}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES "${inc}"
    INTERFACE_COMPILE_DEFINITIONS "${A_DEFS}"
    INTERFACE_LINK_LIBRARIES "${A_LINK}")
endfunction()

pn_dep(z         libz.a)
pn_dep(bz2       libbz2.a)
pn_dep(lzma      liblzma.a      DEFS LZMA_API_STATIC)
pn_dep(zstd      libzstd.a)
pn_dep(lz4       liblz4.a)
pn_dep(jpeg      libjpeg.a)
pn_dep(turbojpeg libturbojpeg.a)
pn_dep(png       libpng16.a     LINK deps::z)
pn_dep(gif       libgif.a)
pn_dep(webp      libwebp.a)
pn_dep(webpdemux libwebpdemux.a LINK deps::webp)
pn_dep(webpmux   libwebpmux.a   LINK deps::webp)
pn_dep(tiff      libtiff.a      LINK "deps::webp;deps::zstd;deps::lzma;deps::jpeg;deps::z")
pn_dep(lcms2     liblcms2.a)
pn_dep(openjp2   libopenjp2.a   DEFS OPJ_STATIC INC openjpeg-2.5)
pn_dep(squish    libsquish.a)
# jxrlib ships its own guiddef.h and was built for its portable paths (WIN32 undefined):
# its headers must reach only the files that use it, never a file with <windows.h>.
# Such a file calls pn_use_jxrlib(FILE...) instead of getting include paths from a target.
pn_dep(jpegxr    libjpegxr.a)
pn_dep(jxrglue   libjxrglue.a   LINK deps::jpegxr)
set_target_properties(deps::jxrglue PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "")
function(pn_use_jxrlib)
  set(d ${PN_DEPS_PREFIX}/include/libjxr)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES
    INCLUDE_DIRECTORIES "${d}/common;${d}/image;${d}/glue;${d}/test"
    COMPILE_DEFINITIONS "__ANSI__;DISABLE_PERF_MEASUREMENT"
    COMPILE_OPTIONS "-UWIN32;-w")
endfunction()
pn_dep(raw       libraw.a       DEFS LIBRAW_NODLL LINK "deps::lcms2;deps::jpeg;deps::z;ws2_32")
pn_dep(archive   libarchive.a   DEFS LIBARCHIVE_STATIC
       LINK "deps::z;deps::bz2;deps::lzma;deps::lz4;deps::zstd;bcrypt")
pn_dep(de265     libde265.a)
pn_dep(x265      libx265.a)
pn_dep(gtest     libgtest.a)
pn_dep(gtest_main libgtest_main.a LINK deps::gtest)
pn_dep(gmock     libgmock.a     LINK deps::gtest)
