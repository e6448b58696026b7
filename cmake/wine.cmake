# Cross-built programs run on the real Win32 API under Wine: headless, with
# the null graphics driver, in a prefix of this build tree's own.
find_program(WINE_PROGRAM wine)
find_program(WINESERVER_PROGRAM wineserver)
if(NOT WINE_PROGRAM OR NOT WINESERVER_PROGRAM)
    message(FATAL_ERROR
        "Wine is needed to run the win32 tests and was not found. On Debian, as root:\n"
        "  dpkg --add-architecture i386 && apt-get update && apt-get install -y wine wine32")
endif()

set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
# The wrapper is a shell script and the project folder may hold spaces,
# quotes and any letters: each path goes in single quotes, a quote in it
# written as '\''.
function(shell_quote variable value)
    string(REPLACE "'" "'\\''" value "${value}")
    set(${variable} "'${value}'" PARENT_SCOPE)
endfunction()
shell_quote(WINE_PROGRAM_SH "${WINE_PROGRAM}")
shell_quote(WINESERVER_PROGRAM_SH "${WINESERVER_PROGRAM}")
shell_quote(WINE_PREFIX_SH "${WINE_PREFIX}")
# Built in harness/: runs a program on a desktop of its own.
shell_quote(ON_DESKTOP_PROGRAM_SH "${CMAKE_BINARY_DIR}/bin/on_desktop.exe")
# The shell helpers the wrapper shares with ./dev and the tests.
shell_quote(SHELL_FOLDER_SH "${CMAKE_SOURCE_DIR}/shell")
# The booted prefix new prefixes are copied from, beside the build trees.
shell_quote(WINE_TEMPLATE_SH "${CMAKE_SOURCE_DIR}/build/wine-template")
# A wineserver serves one request at a time, so on a machine with cores to
# spare the tests are dealt out to several sessions, which start side by
# side. -DWINE_TEST_SESSIONS=N sets the count.
if(NOT WINE_TEST_SESSIONS)
    execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT cores MATCHES "^[0-9]+$")
        set(cores 1)
    endif()
    # A session for every three cores, three to four: the tests that must
    # run alone in their session take turns there, and more sessions let
    # them run side by side.
    math(EXPR WINE_TEST_SESSIONS "${cores} / 3")
    if(WINE_TEST_SESSIONS LESS 3)
        set(WINE_TEST_SESSIONS 3)
    elseif(WINE_TEST_SESSIONS GREATER 4)
        set(WINE_TEST_SESSIONS 4)
    endif()
endif()
# Read by "wine start --tests"; kept out of the wrapper, so that the wrapper
# does not change with the machine's cores.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine/test-sessions CONTENT "${WINE_TEST_SESSIONS}\n")
shell_quote(WINE_TEST_SESSIONS_FILE_SH "${CMAKE_BINARY_DIR}/wine/test-sessions")
# CTest's resource file of the sessions (below), which the
# wrapper names to a test run without it.
set(WINE_SESSIONS_RESOURCES ${CMAKE_BINARY_DIR}/wine/sessions.json)
shell_quote(WINE_SESSIONS_RESOURCES_SH "${WINE_SESSIONS_RESOURCES}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine.in ${CMAKE_BINARY_DIR}/wine/wine @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(WINE_SCRIPT ${CMAKE_BINARY_DIR}/wine/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_SCRIPT} run)

# Persistent wineservers for the whole test run: without them every program
# start pays for Wine's start-up, and Wine's background services would hold
# CTest's output pipe open.
add_test(NAME wine_start COMMAND ${WINE_SCRIPT} start --tests)
# A prefix booted from nothing takes far longer than one copied from the
# template, and longer still on a loaded machine. (./dev test starts the
# sessions while the tree builds: then this finds them started.)
# Labelled fixture: what the tests stand on, not a test (./dev test --tests
# counts the tests a pattern names without them).
# It asks CTest for a session as the tests do, so that a CTest given no
# resource file stops here, saying so, and runs none of them.
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 240 LABELS fixture
    RESOURCE_GROUPS shared_session:1 ENVIRONMENT WINE_SESSION=ctest)
add_test(NAME wine_stop COMMAND ${WINE_SCRIPT} stop)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS fixture)

# CTest deals the sessions out at run time, from the resource file
# written here (ctest --resource-spec-file; the test presets name it):
# each session is an instance of two types. "session" has one slot, taken by
# a test that must run alone in its session (RESOURCE_GROUPS session:1: one
# selftest at a time in a session, and the session's own desktop);
# "shared_session" has a slot for every test that may run beside others, so
# that CTest gives each the session with the fewest of them running.
# --parallel bounds how many run.
# A run of fewer tests than sessions (./dev test --tests) starts and uses
# as many sessions as it has tests: its resource file is sessions-N.json,
# one for each count.
set(WINE_SHARED_SLOTS 64)
function(write_sessions_resources file count)
    set(lone "")
    set(shared "")
    math(EXPR last_session "${count} - 1")
    foreach(session RANGE ${last_session})
        list(APPEND lone "{ \"id\": \"${session}\", \"slots\": 1 }")
        list(APPEND shared "{ \"id\": \"${session}\", \"slots\": ${WINE_SHARED_SLOTS} }")
    endforeach()
    list(JOIN lone ", " lone)
    list(JOIN shared ", " shared)
    file(CONFIGURE OUTPUT ${file} CONTENT "{
  \"version\": { \"major\": 1, \"minor\": 0 },
  \"local\": [
    {
      \"session\": [ ${lone} ],
      \"shared_session\": [ ${shared} ]
    }
  ]
}
")
endfunction()
write_sessions_resources(${WINE_SESSIONS_RESOURCES} ${WINE_TEST_SESSIONS})
foreach(count RANGE 1 ${WINE_TEST_SESSIONS})
    write_sessions_resources(${CMAKE_BINARY_DIR}/wine/sessions-${count}.json ${count})
endforeach()

# Each test that runs under Wine runs in the session CTest gives it
# (WINE_SESSION=ctest tells the wrapper to read CTest's choice), on a desktop
# named for it, where no test sees another's windows nor loses the front to
# it; a test that must use its session's own desktop says so with an empty
# WINE_TEST_DESKTOP. A test that asks for no session of its own shares one.
function(give_each_wine_test_a_session_and_desktop)
    get_property(tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} FIXTURES_REQUIRED fixtures)
        if(NOT fixtures STREQUAL "wine")
            continue()
        endif()
        # A lock is the whole run's, across the sessions.
        get_test_property(${test} RESOURCE_LOCK locks)
        if(locks)
            message(FATAL_ERROR "Test ${test} runs under Wine and holds RESOURCE_LOCK ${locks}, which would hold "
                "every session: to run alone in its session, it asks for RESOURCE_GROUPS session:1")
        endif()
        get_test_property(${test} RESOURCE_GROUPS groups)
        if(NOT groups)
            set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS shared_session:1)
        elseif(NOT groups STREQUAL "session:1")
            message(FATAL_ERROR "Test ${test} asks for RESOURCE_GROUPS ${groups}: a Wine test asks for session:1 "
                "or for nothing")
        endif()
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT WINE_SESSION=ctest)
        get_test_property(${test} ENVIRONMENT environment)
        if(NOT environment MATCHES "(^|;)WINE_TEST_DESKTOP=")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT WINE_TEST_DESKTOP=${test})
        endif()
    endforeach()
endfunction()
