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
    # A session for every four cores, three to four: the selftest checks take
    # turns within a session, and more sessions let them run side by side.
    # Their COSTs add up to about 80 s: one session made that one chain, the
    # longest of a run on two cores, and two left one of about 40 s, which a
    # busy two-core machine stretched to 66 s.
    math(EXPR WINE_TEST_SESSIONS "${cores} / 4")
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
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 240 LABELS fixture)
add_test(NAME wine_stop COMMAND ${WINE_SCRIPT} stop)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS fixture)

# Each test that runs under Wine gets a session and a desktop named for it:
# there no test sees another's windows, nor loses the front to it. A test
# that must share its session's own desktop says so with RESOURCE_LOCK
# default_desktop. What a lock guards is its session's (a desktop, a
# selftest's right to run), so the locks are made the session's own: tests
# in two sessions never wait for each other. The tests that hold a lock run
# one after another in their session, so each gives its measured seconds as
# its COST, and they are dealt, longest first, each to the session whose
# locked tests take the least time so far; the others are dealt in turn.
function(give_each_wine_test_a_session_and_desktop)
    get_property(tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
    set(locked "")
    set(unlocked "")
    foreach(test IN LISTS tests)
        get_test_property(${test} FIXTURES_REQUIRED fixtures)
        if(NOT fixtures STREQUAL "wine")
            continue()
        endif()
        get_test_property(${test} RESOURCE_LOCK locks)
        if(NOT locks)
            list(APPEND unlocked ${test})
            continue()
        endif()
        get_test_property(${test} COST cost)
        if(NOT cost MATCHES "^[0-9]+$")
            message(FATAL_ERROR "Test ${test} holds a lock under Wine, and has no COST in whole seconds: give it its "
                "measured time, by which it is dealt to a Wine session")
        endif()
        list(APPEND locked "${cost}:${test}")
    endforeach()
    list(SORT locked COMPARE NATURAL ORDER DESCENDING)
    foreach(entry IN LISTS locked)
        string(REGEX REPLACE "^([0-9]+):(.*)$" "\\1;\\2" entry "${entry}")
        list(GET entry 0 cost)
        list(GET entry 1 test)
        set(session 0)
        set(least "")
        math(EXPR last "${WINE_TEST_SESSIONS} - 1")
        foreach(candidate RANGE ${last})
            get_property(load GLOBAL PROPERTY REMOTEBRIDGE_WINE_LOCKED_SECONDS_${candidate})
            if(NOT load)
                set(load 0)
            endif()
            if(least STREQUAL "" OR load LESS least)
                set(least ${load})
                set(session ${candidate})
            endif()
        endforeach()
        math(EXPR load "${least} + ${cost}")
        set_property(GLOBAL PROPERTY REMOTEBRIDGE_WINE_LOCKED_SECONDS_${session} ${load})
        give_wine_test_its_session(${test} ${session})
    endforeach()
    foreach(test IN LISTS unlocked)
        get_property(dealt GLOBAL PROPERTY REMOTEBRIDGE_WINE_TESTS_DEALT)
        if(NOT dealt)
            set(dealt 0)
        endif()
        math(EXPR session "${dealt} % ${WINE_TEST_SESSIONS}")
        math(EXPR dealt "${dealt} + 1")
        set_property(GLOBAL PROPERTY REMOTEBRIDGE_WINE_TESTS_DEALT ${dealt})
        give_wine_test_its_session(${test} ${session})
    endforeach()
endfunction()

# The session's number for the test's runs, its locks made the session's,
# and a desktop of its own unless it shares the session's.
function(give_wine_test_its_session test session)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT WINE_SESSION=${session})
    get_test_property(${test} RESOURCE_LOCK locks)
    if(locks)
        set(session_locks ${locks})
        list(TRANSFORM session_locks APPEND "@session${session}")
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${session_locks}")
    else()
        set(locks "")
    endif()
    if(NOT "default_desktop" IN_LIST locks)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT WINE_TEST_DESKTOP=${test})
    endif()
endfunction()
