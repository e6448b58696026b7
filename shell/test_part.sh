#!/bin/bash
# One part of ./dev test, which commands/test.sh runs in the background, in a
# process group of its own, from the project folder, its output in
# build/test-PART.log:
#   test_part.sh preset PRESET JUNIT [REGEX]   configure and build the preset,
#       start its Wine sessions, then its CTest tests side by side (those
#       whose name matches REGEX, if given)
#   test_part.sh check NAME JUNIT              the check of ./dev named NAME
#       (tests/dev/CMakeLists.txt), through CTest, in build/dev-checks/tests
# Either way CTest writes its results to the file JUNIT (JUnit XML), which
# commands/test.sh reads; this script's status is CTest's.
set -eu
# shellcheck source=shell/library.sh
. shell/library.sh

# A preset: configure, build, then its CTest tests side by side. A Win32
# tree's Wine sessions start while it builds (on a new tree, that is its
# prefix's boot); they are the part's, and end with it.
preset_part() { # preset junit [regex]
    part_started=$(date +%s)
    resources=""
    [ -z "${3:-}" ] || sessions_for_tests "$1" "$3"
    start_wine_beside_build "$1" --tests || return 1
    build "$1" || return 1
    echo "dev: test: built after $(($(date +%s) - part_started)) s"
    : >"build/test-$1.built"
    if [ -n "$starting" ]; then
        if ! wait "$starting"; then
            echo "dev: test: $1: its Wine sessions did not start" >&2
            return 1
        fi
        echo "dev: test: sessions up after $(($(date +%s) - part_started)) s"
    fi
    [ -z "${3:-}" ] || names_a_test "$1" "$3" || return 1
    # A Wine tree's tests (a tree with sessions) mostly wait on Wine: six
    # side by side at least, on a machine with fewer cores (commands/test.sh
    # gives them the cores first).
    jobs=$(nproc)
    [ -z "$starting" ] || [ "$jobs" -ge 6 ] || jobs=6
    ctest --preset "$1" --parallel "$jobs" --output-junit "$2" ${3:+--tests-regex "$3"} \
        ${resources:+--resource-spec-file "$resources"}
}

# sessions_for_tests PRESET REGEX: a Win32 tree's run of fewer tests than it
# has sessions starts and uses one session a test (a session costs most of a
# second of CPU to start and stop): WINE_SESSIONS for its starts, the
# wine_start fixture's too, and $resources, CTest's resource file of that
# many (the configure step writes one for each count up to the tree's: past
# it, or for a tree without Wine, there is none). A tree not yet configured,
# whose tests are not known, starts them all.
sessions_for_tests() { # preset regex
    [ -r "build/$1/CTestTestfile.cmake" ] || return 0
    named=$(tests_named "$1" "$2")
    [ -n "$named" ] && [ -r "build/$1/wine/sessions-$named.json" ] || return 0
    resources=$PWD/build/$1/wine/sessions-$named.json
    WINE_SESSIONS=$named
    export WINE_SESSIONS
}

# tests_named PRESET REGEX: how many tests of the preset REGEX names, not
# counting fixtures (tests labelled fixture: a Wine session's start, say),
# nor those CTest would add for the tests named.
tests_named() { # preset regex
    ctest --preset "$1" --show-only --tests-regex "$2" --label-exclude '^fixture$' --fixture-exclude-any '.*' |
        sed -n 's/^Total Tests: \([0-9]*\)$/\1/p'
}

# names_a_test PRESET REGEX: whether REGEX names a test of the preset, not
# only a fixture (a test labelled fixture: a Wine session's start, say), which
# would run and pass having tested nothing.
names_a_test() { # preset regex
    count=$(tests_named "$1" "$2")
    [ "${count:-0}" -eq 0 ] || return 0
    echo "dev: test: --tests \"$2\" names no test of $1 (a fixture is none)" >&2
    return 1
}

# A check of ./dev: one test of the checks' own CTest tree.
check_part() { # name junit
    # Its whole output, passed too (CTest keeps 1 KiB of it by default): its
    # "ok" lines are the cases it counts.
    ctest --test-dir build/dev-checks/tests --tests-regex "^$1\$" --output-on-failure --output-junit "$2" \
        --test-output-size-passed 4194304 --test-output-size-failed 4194304
}

case "$#:${1:-}" in
[34]:preset) shift && preset_part "$@" ;;
3:check) check_part "$2" "$3" ;;
*)
    echo "usage: test_part.sh preset PRESET JUNIT [REGEX] | check NAME JUNIT" >&2
    exit 2
    ;;
esac
