# Run after a test executable is linked (cmake -P): lists its GoogleTest
# tests and writes one CTest test per suite, which runs that suite's tests in
# one process. A process per test would start the executable (with its
# sanitizer, and a display server for a window test) hundreds of times more;
# the suites' fixtures leave each test on its own as it is.
#
#   -DEXECUTABLE=  the test executable
#   -DEMULATOR=    what runs it (a display server's wrapper), ;-separated, or empty
#   -DWORKING_DIR= where it runs
#   -DTIMEOUT=     seconds a suite may take
#   -DLIST_TIMEOUT= seconds the listing may take
#   -DOUTPUT=      the CTest file written
#   -DLONG_SUITES= the suites started early, ,-separated (a COST above the rest)
cmake_minimum_required (VERSION 3.22)

execute_process (COMMAND ${EMULATOR} "${EXECUTABLE}" --gtest_list_tests
                 WORKING_DIRECTORY "${WORKING_DIR}"
                 TIMEOUT ${LIST_TIMEOUT}
                 OUTPUT_VARIABLE listing
                 ERROR_VARIABLE errors
                 RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    file (REMOVE "${OUTPUT}")
    message (FATAL_ERROR "listing the tests of ${EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# Suite lines stand at the start of a line and end with a dot (a typed or
# parameterised suite may be followed by a comment); test lines are indented.
string (REPLACE ";" "\\;" listing "${listing}")
string (REPLACE "\n" ";" lines "${listing}")
set (suites "")

foreach (line IN LISTS lines)
    if (line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        list (APPEND suites "${CMAKE_MATCH_1}")
    endif()
endforeach()

list (REMOVE_DUPLICATES suites)

if (NOT suites)
    message (FATAL_ERROR "${EXECUTABLE} lists no tests:\n${listing}")
endif()

set (command "")

foreach (part IN LISTS EMULATOR)
    string (APPEND command " [==[${part}]==]")
endforeach()

string (REPLACE "," ";" long_suites "${LONG_SUITES}")
set (content "")

foreach (suite IN LISTS suites)
    set (cost 0)

    if (suite IN_LIST long_suites)
        set (cost 600)
    endif()

    string (APPEND content
            "add_test ([==[${suite}]==]${command} [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==] --gtest_also_run_disabled_tests)\n"
            "set_tests_properties ([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] TIMEOUT ${TIMEOUT} COST ${cost})\n")
endforeach()

file (WRITE "${OUTPUT}" "${content}")
