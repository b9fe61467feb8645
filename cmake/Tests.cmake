# GoogleTest and GoogleMock from the system packages.
find_package(GTest REQUIRED)
include(GoogleTest)

# vt_test(name SOURCES... [LIBS ...]): a GoogleTest executable registered with CTest.
function(vt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vt_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  # GoogleTest's module marks a test that calls GTEST_SKIP as skipped in ctest
  # (its own SKIP_REGULAR_EXPRESSION); the test presets write the results to
  # test-results.xml in the build folder, which scripts/ci-skips reads.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
