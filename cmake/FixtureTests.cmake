# Run at build time, after a test program is linked: lists its tests and
# writes CTEST_FILE, which gives CTest one test for each of the program's
# fixtures (GoogleTest's test suites), run as one process with
# --gtest_filter=<fixture>.*. A sanitizer build registers its tests this
# way: each process there pays about a second for the sanitizer's start
# and its leak check at the end, which one process a test paid 2,300
# times over.
#
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D SUITE=... -D TEST_ENV=...
#         -D TIMEOUT=... -D SERIAL_FIXTURES=<a,b> -P FixtureTests.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${errors}")
endif()

string(REPLACE "," ";" SERIAL_FIXTURES "${SERIAL_FIXTURES}")
# Only the fixtures' lines matter, and a test's parameter printed in the
# listing may hold brackets or semicolons, which would upset the list of
# lines: they go first.
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A fixture's line is its name and a dot, perhaps with a comment after it
  # (a typed suite's type); its tests follow, indented.
  if(NOT line MATCHES "^([^ ]+)\\.( +#.*)?$")
    continue()
  endif()
  set(fixture "${CMAKE_MATCH_1}")
  set(test "${SUITE}:${fixture}")
  set(serial FALSE)
  if(fixture IN_LIST SERIAL_FIXTURES)
    set(serial TRUE)
  endif()
  string(APPEND content
    "add_test([==[${test}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${fixture}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENV}]==]"
    " TIMEOUT ${TIMEOUT} LABELS [==[${SUITE}]==] RUN_SERIAL ${serial})\n")
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
