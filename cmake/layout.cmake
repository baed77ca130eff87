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

# pn_tests(NAME DIR [TESTDIR...] [TIMEOUT seconds]): one test program per subsystem (each wine
# start costs time), registered as one ctest test that runs every case in it. The time-out
# fits the program (default 300 s): a few times its run on a loaded 2-core machine, so a hang
# ends the run in minutes while a slow machine still passes.
function(pn_tests name dir)
  cmake_parse_arguments(A "" "TIMEOUT" "" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(globs ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  foreach(extra IN LISTS A_UNPARSED_ARGUMENTS)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${extra}/*.cpp)
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${globs})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  pn_test_program(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE pn_${name} deps::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    PN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PN_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp")
  add_test(NAME ${name} COMMAND ${name}_tests --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# pn_test_program(TARGET): a GoogleTest program with the shared entry point
# (tests/support/TestMain.cpp: crash report and exit, heap check after every test), the
# helper for a test run alone in a copy of its program (tests/support/TestAlone.cpp) and the
# program's manifest, so that its windows are made by the same common controls.
function(pn_test_program target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/TestAlone.cpp
                 ${CMAKE_SOURCE_DIR}/resources/Manifest.rc)
  target_link_libraries(${target} PRIVATE pn_options deps::gtest)
endfunction()

# pn_runtime_dll(TARGET SOURCES... [NAME file]): one of the DLLs the program loads at run
# time from its "dll" folder, named TARGET.dll (or file.dll) in both builds with undecorated
# exports ("CreateX", not the 32-bit build's "CreateX@4"). It goes to release/dll and is
# copied to dll/ beside the program, the test programs and the fuzz runner, which are all
# made to depend on it. Call it after those targets exist.
function(pn_runtime_dll target)
  cmake_parse_arguments(A "" "NAME" "" ${ARGN})
  add_library(${target} SHARED ${A_UNPARSED_ARGUMENTS})
  set_target_properties(${target} PROPERTIES PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/release/dll)
  if(A_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_NAME})
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dll
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/dll/)
  foreach(user pixelnest image_tests image_fuzz)
    if(TARGET ${user})
      add_dependencies(${user} ${target})
    endif()
  endforeach()
endfunction()
