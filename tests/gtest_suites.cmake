# Read by CTest when it starts (a TEST_INCLUDE_FILES script written by
# pict_add_gtest, cmake/pict_gtest.cmake): lists the test program's suites and
# registers one test per suite. Used where every test program runs under an
# emulator, whose start-up would otherwise be paid once per test case.
# Expects `emulator`, `program`, `program_name`, `workdir` and `labels`.
execute_process(COMMAND ${emulator} ${program} --gtest_list_tests
                WORKING_DIRECTORY ${workdir} TIMEOUT 120
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  # Registered so that the run fails and shows why, instead of testing nothing.
  add_test(${program_name}_NOT_LISTED ${emulator} ${program} --gtest_list_tests)
  return()
endif()
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
# A suite is a line of one word ending in "." (gtest_main's own "Running
# main() from ..." line is not one).
string(REGEX MATCHALL "\n[^ \r\n]+\\.\r?\n" suites "\n${listing}\n")
foreach(suite IN LISTS suites)
  string(STRIP "${suite}" suite)
  string(REGEX REPLACE "\\.$" "" suite "${suite}")
  add_test(${suite} ${emulator} ${program} --gtest_filter=${suite}.*)
  set_tests_properties(${suite} PROPERTIES WORKING_DIRECTORY ${workdir})
  if(labels)
    set_tests_properties(${suite} PROPERTIES LABELS "${labels}")
  endif()
endforeach()
