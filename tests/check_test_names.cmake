# Fails when a test binary names a test in a way that does not read as a
# sentence in ctest: a typed suite's <0>, a doubled underscore left where a
# name cleaner parted words twice, or a capital S standing alone after a
# dropped apostrophe ("TheStreamSRate" for "the stream's rate").
#   cmake -DBINARY=<test binary> -P check_test_names.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${BINARY}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad)
foreach(line IN LISTS lines)
  # What follows '#' is GoogleTest's note of the parameter, not the name.
  string(REGEX REPLACE " *#.*" "" name "${line}")
  string(STRIP "${name}" name)
  if(name MATCHES "[<>]|__|[a-z]S[A-Z][a-z]")
    list(APPEND bad "${name}")
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n  " shown)
  message(FATAL_ERROR "test names that do not read as sentences in ${BINARY}:\n  ${shown}")
endif()
