# The decoders' fuzz runner: image_fuzz (tools/fuzz/ImageFuzz.cpp), driven by
# tools/fuzz.sh, and its short fixed-seed pass as the ctest entry "fuzz".
#
# Seeds: the image test program writes every intact fixture it loads into
# fuzz/seeds of the build (PN_FUZZ_SEEDS, tests/image/ImageTestSupport.h), so the
# fixtures of every codec's tests are seeds as soon as the tests exist; "image" is
# therefore the fixture that sets the seeds up.
add_executable(image_fuzz ${CMAKE_CURRENT_LIST_DIR}/ImageFuzz.cpp)
target_link_options(image_fuzz PRIVATE -municode)
target_link_libraries(image_fuzz PRIVATE pn_image psapi)

if(TARGET image_tests)
  set_property(TEST image APPEND PROPERTY ENVIRONMENT "PN_FUZZ_SEEDS=${CMAKE_BINARY_DIR}/fuzz/seeds")
  set_property(TEST image APPEND PROPERTY FIXTURES_SETUP fuzz_seeds)
  add_test(NAME fuzz
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fuzz.sh --ci --build-dir ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz PROPERTIES FIXTURES_REQUIRED fuzz_seeds TIMEOUT 600)
endif()
