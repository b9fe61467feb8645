# GoogleTest and GoogleMock from the system packages. The programs do not need
# them: without them the tests are left out with one message and the rest of
# the project builds and installs as usual.
find_package(GTest QUIET)
if(GTest_FOUND AND TARGET GTest::gmock)
  set(VT_TESTS_FOUND TRUE)
else()
  set(VT_TESTS_FOUND FALSE)
  message(STATUS "GoogleTest/GoogleMock not found (libgtest-dev, libgmock-dev): the tests are not built")
  return()
endif()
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
