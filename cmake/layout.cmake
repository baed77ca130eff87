# Source layout: every folder is one static library of the .cpp files in it (and in
# its subfolders); files named *_test.cpp are its tests and go to <name>_tests.
# New files join by being there: no list to edit.

# pn_library(NAME DIR [LINK targets...] [DEPS targets...] [SYSLIBS libs...])
function(pn_library name dir)
  cmake_parse_arguments(A "" "" "LINK;DEPS;SYSLIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  if(srcs)
    add_library(pn_${name} STATIC ${srcs})
    target_link_libraries(pn_${name} PUBLIC pn_options ${A_LINK} ${A_DEPS} ${A_SYSLIBS})
  else()
    # nothing built here yet: an interface target keeps the link graph whole
    add_library(pn_${name} INTERFACE)
    target_link_libraries(pn_${name} INTERFACE pn_options ${A_LINK} ${A_DEPS} ${A_SYSLIBS})
  endif()
endfunction()

# pn_tests(NAME DIR [TESTDIR]): one test program per subsystem (each wine start
# costs time), registered as one ctest test that runs every case in it.
function(pn_tests name dir)
  set(globs ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  foreach(extra IN LISTS ARGN)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${extra}/*.cpp)
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${globs})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE pn_${name} deps::gmock deps::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    PN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PN_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp")
  add_test(NAME ${name} COMMAND ${name}_tests --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()
