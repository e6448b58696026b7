# The test programs: GoogleTest programs, each one CTest test. Included by
# tests/CMakeLists.txt, and by the small project the runner's verdict is
# checked on (tests/dev/verdict.bats), so that both hold their tests to the
# same rules.

# gtest_runs_a_test(TEST...): each CTest test, a GoogleTest program's run,
# fails when it ran no test: a filter, a shard or a disabled suite that
# leaves nothing to run would otherwise pass having checked nothing.
function(gtest_runs_a_test)
    set_tests_properties(${ARGN} PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests")
endfunction()

# bats_runs_a_case(): every CTest test of this folder that is a bats run
# fails when it ran no case: bats passes a file, or a --filter, that names
# none, and says only "1..0" as its plan, its first line. Called at the end
# of a folder that registers bats files; a test's own fail expressions stay.
function(bats_runs_a_case)
    get_property(tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} FAIL_REGULAR_EXPRESSION expressions)
        if(NOT expressions)
            set(expressions "")
        endif()
        list(APPEND expressions "^1\\.\\.0[\r\n]")
        set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${expressions}")
    endforeach()
endfunction()

# bats_filters_cover(FILE FILTER...): each case of the bats file FILE is named
# by one of the filters (bats --filter: extended regular expressions, matched
# against a case's name) that its tests run it with: a case that none names
# would run in no test, and nothing would say so. Checked when configuring,
# again whenever FILE changes. The filters are every test's, whichever of
# them this tree adds.
function(bats_filters_cover file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} cases REGEX "^@test \"")
    foreach(case IN LISTS cases)
        string(REGEX REPLACE "^@test \"(.*)\" {.*$" "\\1" name "${case}")
        set(named FALSE)
        foreach(filter IN LISTS ARGN)
            if(name MATCHES "${filter}")
                set(named TRUE)
                break()
            endif()
        endforeach()
        if(NOT named)
            list(JOIN ARGN "\", \"" filters)
            message(FATAL_ERROR "${file}: no test runs the case \"${name}\": none of the filters "
                "its tests run the file with names it (\"${filters}\")")
        endif()
    endforeach()
endfunction()

# test_program_command(VARIABLE PROGRAM): the command of a CTest test that
# runs the test program PROGRAM. What waits on no clock yields: natively, a
# test program runs 10 steps nicer than its part, so that where every core
# is busy (two, say), what waits on a clock gets a core when it wakes: a
# Wine program that must answer in time, a shell test's bounded wait. Under
# Wine every program may be one of those, and none yields; the command is
# the target's name, which CMake runs through the Wine wrapper.
function(test_program_command variable program)
    if(CMAKE_CROSSCOMPILING)
        set(${variable} ${program} PARENT_SCOPE)
    else()
        set(${variable} nice -n 10 $<TARGET_FILE:${program}> PARENT_SCOPE)
    endif()
endfunction()

# Adds a GoogleTest program as one CTest test with the time-out given, which
# fails if it ran no test; natively it yields, and under Wine it runs
# inside the persistent wineserver session.
function(add_test_program name timeout)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE ${REMOTEBRIDGE_WARNINGS})
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    test_program_command(command ${name})
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
    gtest_runs_a_test(${name})
    if(WIN32)
        # Test programs carry their own runtime, so Wine needs no extra DLLs.
        target_link_options(${name} PRIVATE -static)
    endif()
    if(CMAKE_CROSSCOMPILING)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endfunction()
