#!/bin/sh
# shellcheck disable=SC2016 # JSON's, CMake's and the planted scripts' own
# ./dev test's own verdict, proven on a small project laid out beside the
# copy: the copy's dev, shell/, commands/ and .ci/run, with presets of the
# runner's names (all native, built in seconds) whose tests are GoogleTest
# programs, and a check of ./dev of its own. Each case plants what it needs
# (a failing program, one that runs no test, tests CTest does not run, a
# broken source, a failing check, a check over its time, a test whose child
# ignores TERM) and wants the runner's status and words: each failed part
# and test named, with its time, the counts, each part's line before the
# summary and the summary last; a clean run passes, with a live line on a
# terminal; a part over its time is named so, and the Win32 trees' Wine
# sessions are stopped; an interrupted run ends what it started; the
# checks' own runner (tests/dev/run.sh) fails with any check it ran; and
# .ci/run fails a run whose summary is not a pass, whatever its status.
#   verdict.sh COPY
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
copy=$1
make_work
# In the copy's build/, which its next run keeps: the project's trees are
# built on there, not made anew. The cases come in groups, each in a planted
# project of its own (build/verdict/GROUP), the groups side by side;
# GoogleTest is built once for them all, in build/verdict/gtest.
verdict=$copy/build/verdict
gtest_source=/usr/src/googletest

# write_file FILE: standard input into FILE, only if it differs from what
# FILE holds: a file the planted builds read keeps its time when a case
# plants it as it was, and nothing is built again for it.
write_file() { # file
    cat >"$1.new" || return 1
    if cmp -s "$1.new" "$1"; then
        rm -f "$1.new"
    else
        mv "$1.new" "$1"
    fi
}

# The project's own files, as the copy has them, and the planted ones.
lay_out() {
    mkdir -p "$planted/build/dev-checks/dev_planted" "$planted/tests/dev" "$planted/plugin" "$planted/cmake" \
        "$planted/.ci" || return 1
    rm -rf "$planted/shell" "$planted/commands" || return 1
    cp -R "$copy/shell" "$copy/commands" "$planted/" || return 1
    cp "$copy/dev" "$planted/dev" && cp "$copy/.ci/run" "$planted/.ci/run" &&
        write_file "$planted/cmake/test_programs.cmake" <"$copy/cmake/test_programs.cmake" || return 1
    # .ci/run's second command: the planted project has no release.
    printf '%s\n' '# Usage: ./dev release --check   the planted project has no release' '# Packages: ' \
        'echo "release: none here"' >"$planted/commands/release.sh"
    echo 'set(PLUGIN_NAME planted)' | write_file "$planted/plugin/CMakeLists.txt"
    write_presets | write_file "$planted/CMakePresets.json"
    write_project | write_file "$planted/CMakeLists.txt"
    write_checks | write_file "$planted/tests/dev/CMakeLists.txt"
    printf '%s\n' '#include <gtest/gtest.h>' '' \
        'TEST(Planted, Fails) { EXPECT_EQ(1, 2) << "a planted failure"; }' | write_file "$planted/tests/failing_test.cpp"
    printf '%s\n' '#include <gtest/gtest.h>' '' \
        'TEST(Planted, DISABLED_NeverRuns) {}' | write_file "$planted/tests/no_tests_test.cpp"
    # A test whose child ignores TERM, in a process group of its own; it
    # writes that group's number, then waits.
    printf '%s\n' '#!/bin/sh' 'timeout 300 sh -c '\''trap "" TERM; exec sleep 300'\'' &' \
        'echo "group $!" >"$1.new" && mv "$1.new" "$1"' 'wait' >"$planted/tests/lingers.sh"
}

write_presets() {
    printf '{ "version": 6, "configurePresets": ['
    comma=""
    for preset in native native-asan win32 win32-clang; do
        printf '%s\n  { "name": "%s", "generator": "Ninja", "binaryDir": "${sourceDir}/build/%s" }' \
            "$comma" "$preset" "$preset"
        comma=,
    done
    printf '],\n"buildPresets": ['
    comma=""
    for preset in native native-asan win32 win32-clang; do
        printf '%s\n  { "name": "%s", "configurePreset": "%s" }' "$comma" "$preset" "$preset"
        comma=,
    done
    printf '],\n"testPresets": ['
    comma=""
    for preset in native native-asan win32 win32-clang; do
        printf '%s\n  { "name": "%s", "configurePreset": "%s", "output": { "outputOnFailure": true } }' \
            "$comma" "$preset" "$preset"
        comma=,
    done
    printf ']\n}\n'
}

# The project: its tests are what tests/programs.cmake (a case's plant) adds.
write_project() {
    cat <<EOF_PROJECT
cmake_minimum_required(VERSION 3.25)
project(planted CXX)
enable_testing()
set(REMOTEBRIDGE_WARNINGS -Wall -Wextra -Werror)
add_library(planted_gtest INTERFACE)
target_include_directories(planted_gtest INTERFACE $gtest_source/googletest/include)
target_link_libraries(planted_gtest INTERFACE \${CMAKE_SOURCE_DIR}/../gtest/lib/libgtest_main.a
    \${CMAKE_SOURCE_DIR}/../gtest/lib/libgtest.a pthread)
add_library(GTest::gtest_main ALIAS planted_gtest)
include(cmake/test_programs.cmake)
include(tests/programs.cmake)
EOF_PROJECT
}

# The checks of ./dev: one, dev_planted, which fails when tests/dev/fail is
# there, and runs 20 s when tests/dev/slow is (ignoring TERM, when it says
# so).
write_checks() {
    cat <<'EOF_CHECKS'
cmake_minimum_required(VERSION 3.25)
project(planted_checks NONE)
enable_testing()
add_test(NAME dev_planted COMMAND sh -c "nice >\"$0/niceness\"; echo 'ok    a planted pass'; [ ! -e \"$0/fail\" ] || { echo 'FAIL  a planted failure'; exit 1; }; [ ! -e \"$0/slow\" ] || { [ \"$(cat \"$0/slow\")\" != ignores ] || trap '' TERM; sleep 20; }" ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(dev_planted PROPERTIES TIMEOUT 30)
file(WRITE ${CMAKE_BINARY_DIR}/checks.txt "dev_planted\n")
EOF_CHECKS
}

# GoogleTest, built once for the planted trees, in their own pool: its two
# sources may compile beside the presets' builds, which a fresh run starts
# this check with. Its own tests are not built, nor looked for a Python for.
build_gtest() {
    [ -f "$verdict/gtest/lib/libgtest_main.a" ] && return 0
    mkdir -p "$verdict" &&
        cmake -G Ninja -S "$gtest_source" -B "$verdict/gtest" -DCMAKE_BUILD_TYPE=Debug -DBUILD_GMOCK=OFF \
            -DINSTALL_GTEST=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON >"$work/gtest.log" 2>&1 &&
        (DEV_BUILD_POOL=$verdict/build-pool.lock && in_build_pool cmake --build "$verdict/gtest") \
            >>"$work/gtest.log" 2>&1
}

# plant WHAT...: the planted project's tests, each WHAT one of: pass (a
# passing program, and a fixture's set-up and tear-down), broken
# (the same, its source broken), failure (a failing program), no_tests (one
# that runs no test), not_run (a test CTest does not run: disabled, and one
# skipped by its status), lingers (the test of lingers.sh), failing_check
# (the check of ./dev fails). Nothing named, no test at all.
plant() {
    rm -f "$planted/tests/dev/fail" "$planted/tests/dev/slow"
    for what in "$@"; do
        case "$what" in
        pass | broken) plant_passing "$what" ;;
        failure) echo 'add_test_program(planted_failure 30 tests/failing_test.cpp)' ;;
        no_tests) echo 'add_test_program(planted_no_tests 30 tests/no_tests_test.cpp)' ;;
        not_run)
            printf '%s\n' 'add_test(NAME planted_disabled COMMAND true)' 'add_test(NAME planted_skipped COMMAND sh -c "exit 77")' \
                'set_tests_properties(planted_disabled PROPERTIES DISABLED TRUE TIMEOUT 10)' \
                'set_tests_properties(planted_skipped PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 10)'
            ;;
        lingers)
            printf '%s\n' 'add_test(NAME planted_lingers COMMAND sh ${CMAKE_SOURCE_DIR}/tests/lingers.sh ${CMAKE_SOURCE_DIR}/build/lingers.group)' \
                'set_tests_properties(planted_lingers PROPERTIES TIMEOUT 120)'
            ;;
        failing_check) : >"$planted/tests/dev/fail" ;;
        esac
    done | write_file "$planted/tests/programs.cmake"
}

plant_passing() { # pass|broken
    {
        echo '#include <gtest/gtest.h>'
        [ "$1" = pass ] || echo '#error a planted broken build'
        echo 'TEST(Planted, Passes) { EXPECT_EQ(2, 1 + 1); }'
    } | write_file "$planted/tests/passing_test.cpp"
    # Each tree's build and tests write down the niceness they ran at.
    printf '%s\n' 'add_test_program(planted_pass 30 tests/passing_test.cpp)' \
        'add_custom_target(planted_niceness ALL COMMAND sh -c "nice >build.niceness")' \
        'add_test(NAME planted_start COMMAND sh -c "nice >tests.niceness")' 'add_test(NAME planted_stop COMMAND true)' \
        'set_tests_properties(planted_start PROPERTIES FIXTURES_SETUP planted LABELS fixture TIMEOUT 10)' \
        'set_tests_properties(planted_stop PROPERTIES FIXTURES_CLEANUP planted LABELS fixture TIMEOUT 10)'
}

# in_order NAME: each part's line comes before the summary.
in_order() { # name
    total=$(grep -n '^dev: total ' "$work/out" | cut -d: -f1)
    last_part=$(grep -n '^dev: \(native\|native-asan\|win32\|win32-clang\|dev_planted\): ' "$work/out" | tail -n 1 |
        cut -d: -f1)
    if [ -z "$total" ] || [ -z "$last_part" ] || [ "$last_part" -gt "$total" ]; then
        fail "$1: the parts' lines do not all come before the summary" "$work/out"
    else
        ok "$1: each part's line before the summary"
    fi
}

# lines TEXT...: the texts as check_command's lines of TEXT.
lines() {
    printf '%s\n' "$@"
}

# A part not there, failures planted, --tests.
refusals() {
    check_command "a part that is not there" 2 "dev: usage:" 60 ./dev test dev_missing

    plant failure failing_check pass
    check_last="dev: tests FAILED in: native win32 dev_planted"
    check_command "planted failures" 1 "$(lines "        FAIL  a planted failure" \
        're:dev: [1-9][0-9]* passed, 3 failed' \
        're:dev: native: FAILED after [0-9]* s (status [1-9][0-9]*; build/test-native.log):' \
        're:dev: win32: FAILED after [0-9]* s (status [1-9][0-9]*; build/test-win32.log):' \
        're:dev: dev_planted: FAILED after [0-9]* s (status [1-9][0-9]*; build/test-dev_planted.log):')" \
        120 ./dev test native win32 dev_planted && in_order "planted failures"
    if [ "$(grep -c '^    planted_failure (fail, [0-9.]* s)$' "$work/out")" -eq 2 ]; then
        ok "planted failures: planted_failure named, with its time, in native and win32"
    else
        fail "planted failures: planted_failure is not named twice, with its time" "$work/out"
    fi

    # --tests runs what it names, and only that: the planted failure is there.
    check_last="dev: all tests passed"
    check_command "--tests runs the tests it names alone" 0 "dev: 1 passed, 0 failed" 120 \
        ./dev test --tests '^planted_pass$' native
    check_last=""
    check_command "--tests that names only fixtures fails, saying so" 1 \
        "$(lines 'dev: tests FAILED in: native' 're:    native | dev: test: --tests "planted_st" names no test of native.*')" \
        120 ./dev test --tests planted_st native
}

# A program and a part that run no test, a build that fails.
nothing_run() {
    plant pass no_tests
    check_command "a program that runs no test fails" 1 \
        "$(lines 'dev: tests FAILED in: native' 're:    planted_no_tests (fail, [0-9.]* s)')" 120 \
        ./dev test --tests '^planted_no_tests$' native
    plant
    check_command "a part that runs no test fails" 1 "dev: tests FAILED in: native" 120 ./dev test native
    # CTest exits 0 over a test it did not run: the runner counts each one.
    plant pass not_run
    check_command "tests that CTest did not run fail their part, each named" 1 \
        "$(lines 're:dev: [1-9][0-9]* passed, 2 failed' 'dev: tests FAILED in: native' \
            're:    planted_disabled (disabled, [0-9.]* s)' 're:    planted_skipped (notrun, [0-9.]* s)')" 120 ./dev test native
    # The tree holds the passing program's last build: a build that fails must
    # not leave it to pass.
    plant broken
    check_command "a part whose build fails fails" 1 \
        "$(lines 'dev: tests FAILED in: native' 're:    native | dev: building native failed')" 120 \
        ./dev test --tests '^planted_pass$' native
}

# niceness: what waits on a clock (a Wine tree's tests, a check of ./dev)
# runs at the caller's niceness; the builds and the native presets' tests,
# which wait on none, yield (10 more, at most 19).
niceness() {
    caller=$(nice)
    yields=$((caller + 10))
    [ "$yields" -le 19 ] || yields=19
    wrong=""
    for entry in "build/native/tests.niceness $yields" "build/native-asan/tests.niceness $yields" \
        "build/win32/tests.niceness $caller" "build/win32-clang/tests.niceness $caller" \
        "tests/dev/niceness $caller" "build/native/build.niceness $yields" "build/win32/build.niceness $yields"; do
        path=${entry% *} expected=${entry##* }
        got=$(cat "$path" 2>/dev/null) || got=nothing
        [ "$got" = "$expected" ] || wrong="$wrong $path: $got, not $expected;"
    done
    if [ -n "$wrong" ]; then
        fail "a clean run: not at the niceness of what it waits on:$wrong"
    else
        ok "a clean run: the Wine trees' tests and the check at the caller's niceness ($caller), the builds and the native tests at $yields"
    fi
}

clean_run() {
    # A clean run of every part, on a terminal (script gives it one): the live
    # line below the parts' lines, each line as the live line last left it.
    plant pass
    rm -f build/*/*.niceness tests/dev/niceness
    got=0
    TERM=dumb bounded 120 "a clean run" script -qefc "./dev test" "$work/typescript" >/dev/null 2>&1 </dev/null || got=$?
    tr -d '\r' <"$work/typescript" | sed 's/\x1b\[K//g' >"$work/screen"
    sed 's/\r$//' "$work/typescript" | awk -F'\r' '{ print $NF }' | sed 's/\x1b\[K//g' |
        grep -v '^Script \(started\|done\)\|^$' >"$work/out"
    check_status=$got
    check_last="dev: all tests passed"
    check_result "a clean run" 0 "dev: 13 passed, 0 failed" && in_order "a clean run" && niceness
    if grep -q 'dev: running: native native-asan win32 win32-clang; waiting: dev_planted' "$work/screen" ||
        grep -q 'dev: running: native native-asan win32 win32-clang dev_planted' "$work/screen"; then
        ok "a clean run: on a terminal, a live line of what runs"
    else
        fail "a clean run: no live line on a terminal" "$work/screen"
    fi
    check_last=""

    # .ci/run on the same clean project.
    check_command ".ci/run on a clean project" 0 "release: none here" 120 .ci/run
}

interrupted() {
    # INT to ./dev's process alone while a test runs whose child ignores TERM:
    # status 130 without the word of an end that drags on, and the child gone.
    plant pass lingers
    rm -f "$planted/build/lingers.group"
    ./dev test --tests '^planted_lingers$' native >"$work/out" 2>&1 </dev/null &
    dev_pid=$!
    if ! wait_for_log "$planted/build/lingers.group" group 600 "$dev_pid"; then
        fail "an interrupted run: the lingering test never started" "$work/out"
    else
        group=$(sed -n 's/^group //p' "$planted/build/lingers.group")
        kill -INT "$dev_pid"
        if ! wait_gone "$dev_pid" 300; then
            fail "an interrupted run: ./dev still runs 30 s after INT" "$work/out"
            kill -KILL "$dev_pid" "-$group" 2>/dev/null
        fi
        check_status=0
        wait "$dev_pid" || check_status=$?
        check_result "an interrupted run" 130 "dev: test: interrupted (INT): ending what it started"
        if grep -q 'still ending what it started' "$work/out"; then
            fail "an interrupted run: its end dragged on" "$work/out"
        fi
        tries=0
        while kill -0 "-$group" 2>/dev/null && [ "$tries" -lt 20 ]; do
            tries=$((tries + 1))
            sleep 0.1
        done
        if kill -0 "-$group" 2>/dev/null; then
            fail "an interrupted run: the test's child still runs"
            kill -KILL "-$group" 2>/dev/null
        else
            ok "an interrupted run: the test's child ended with it"
        fi
    fi
}

# A part over its bound (made 3 s here) is ended and named so, whether it
# ends on TERM (timeout's status 124) or only on KILL (137: here its shell
# and its test ignore TERM). Either way the runner's exit stops each Win32
# tree's Wine sessions, which a part ended by KILL never stopped itself:
# the trees' wrappers here only note their calls.
over_time() {
    plant
    sed -i 's/^PART_SECONDS=900$/PART_SECONDS=3/' commands/test.sh
    for preset in win32 win32-clang; do
        mkdir -p "build/$preset/wine"
        printf '%s\n' '#!/bin/sh' 'echo "$*" >>"$0.calls"' >"build/$preset/wine/wine"
        chmod +x "build/$preset/wine/wine"
    done
    while IFS='|' read -r how ends; do
        rm -f build/*/wine/wine.calls
        echo "$ends" >tests/dev/slow
        if [ "$ends" = ignores ]; then
            sed -i 's/^set -eu$/set -eu; trap "" TERM/' shell/test_part.sh
        fi
        check_command "a part over its time, $how, is named so" 1 "$(lines 'dev: tests FAILED in: dev_planted' \
            '    dev_planted | dev: test: dev_planted: still running after 3 s: ended')" 120 ./dev test dev_planted
        stopped=""
        for preset in win32 win32-clang; do
            grep -qx stop "build/$preset/wine/wine.calls" 2>/dev/null && stopped="$stopped $preset"
        done
        if [ "$stopped" = " win32 win32-clang" ]; then
            ok "... and the runner stopped the Wine sessions of each Win32 tree"
        else
            fail "... and the runner did not stop the Wine sessions of each Win32 tree (only of:${stopped:- none})"
        fi
        cp "$copy/shell/test_part.sh" shell/test_part.sh
    done <<EOF_ENDS
ended on TERM|ends
ended only by KILL|ignores
EOF_ENDS
    rm -f tests/dev/slow build/*/wine/wine build/*/wine/wine.calls
    cp "$copy/commands/test.sh" commands/test.sh
}

# tests/dev/run.sh, on which each check's verdict rests: it runs the checks
# named in a copy of the project (a clone of it, with its changes), and
# fails when one of them failed, by its status, said with FAIL or not, or
# when part of the copy's folder name was run as a command. The checks here
# are planted_check.sh's, in a planted project made a repository.
checks_runner() {
    plant
    printf '%s\n' '#!/bin/sh' 'case "$2" in' 'pass) echo "ok    a planted pass" ;;' \
        'fail) echo "FAIL  a planted failure"; exit 1 ;;' 'quiet) exit 1 ;;' 'mark) : >"$1/../MARK" ;;' 'esac' \
        >tests/dev/planted_check.sh
    printf '%s\n' '@test "passes" { true; }' '@test "fails" { false; }' >tests/dev/planted_bats.bats
    cp "$copy/tests/dev/run.sh" tests/dev/run.sh
    if [ ! -d .git ] && ! { git init -q && echo /build/ >.gitignore && git add -A &&
        git -c user.name=planted -c user.email=planted@localhost commit -q -m planted; }; then
        fail "cannot make the planted project a repository"
        return 1
    fi
    # case | status | a line it printed | checks
    while IFS='|' read -r case expected text checks; do
        # shellcheck disable=SC2086 # one word a check
        check_command "run.sh: $case" "$expected" "$text" 60 sh tests/dev/run.sh "$planted" $checks
    done <<'EOF_RUNS'
a check that passes passes|0|ok    a planted pass|planted_check:pass
a check that fails, saying so, fails|1|FAIL  a planted failure|planted_check:fail
a check that fails without a word fails|1|-- planted_check:quiet|planted_check:quiet
one failed check among passed ones fails|1|FAIL  a planted failure|planted_check:pass planted_check:fail planted_check:pass
a check that ran part of the folder's name fails|1|re:FAIL  part of the folder's name was run as a command: .*/MARK|planted_check:mark
a bats check whose cases pass passes|0|ok 1 passes|planted_bats:^passes
a bats check with a case that fails fails, saying so|1|FAIL  planted_bats:^fails: status 1|planted_bats:^fails
EOF_RUNS
}

ci_judges() {
    # .ci/run judges the tests by their summary as well as by their status: with
    # the runner's exit after a failure planted away, it still fails.
    plant failure pass
    sed -i '/^        echo "dev: tests FAILED in:$failed_in" >&2$/{n;/^        exit 1$/d}' shell/test_verdict.sh
    check_command "the runner's exit planted away: ./dev test exits 0" 0 "dev: tests FAILED in: native" 120 \
        ./dev test native
    check_command "... and .ci/run fails it by its summary" 1 \
        'ci: ./dev test exited 0, but its output does not end with "dev: N passed, 0 failed" and "dev: all tests passed"' \
        120 .ci/run
    cp "$copy/shell/test_verdict.sh" shell/test_verdict.sh

    # .ci/run passes only a run of status 0 whose summary counts some tests,
    # none failed, then "all tests passed", last; and then only if the
    # release's check passes. A ./dev that exits with the status given after
    # the lines given (\n between them) stands in for the runner, and for
    # the release's check.
    # lines | ./dev test's status | ./dev release's status | .ci/run's status | a line it printed
    while IFS='|' read -r said test_status release_status expected text; do
        printf '%s\n' '#!/bin/sh' "[ \"\$1\" = test ] || { echo 'release: checked'; exit $release_status; }" \
            "printf '$said\\n'; exit $test_status" >dev
        check_command ".ci/run on a run of status $test_status that said \"$said\", the release's check $release_status" \
            "$expected" "$text" 60 .ci/run
    done <<'EOF_SAID'
dev: 12 passed, 0 failed\ndev: all tests passed|0|0|0|release: checked
dev: 0 passed, 0 failed\ndev: all tests passed|0|0|1|re:ci: ./dev test exited 0, but its output does not end with .*
dev: 12 passed, 1 failed\ndev: all tests passed|0|0|1|re:ci: ./dev test exited 0, but its output does not end with .*
dev: 12 passed, 0 failed\ndev: tests FAILED in: native|0|0|1|re:ci: ./dev test exited 0, but its output does not end with .*
dev: 12 passed, 0 failed|0|0|1|re:ci: ./dev test exited 0, but its output does not end with .*
dev: all tests passed|0|0|1|re:ci: ./dev test exited 0, but its output does not end with .*
dev: 12 passed, 0 failed\ndev: all tests passed\na line after them|0|0|1|re:ci: ./dev test exited 0, but its output does not end with .*
dev: 12 passed, 0 failed\ndev: all tests passed|1|0|1|dev: all tests passed
dev: 12 passed, 0 failed\ndev: all tests passed|0|1|1|release: checked
EOF_SAID
    cp "$copy/dev" dev
}

if ! build_gtest; then
    fail "cannot build GoogleTest for the planted projects in $verdict" "$work/gtest.log"
    finish
    exit
fi
# The planted builds are a few small sources each: they take turns among
# themselves, not behind the machine's big builds.
DEV_BUILD_POOL=$verdict/build-pool.lock
export DEV_BUILD_POOL
check_match=line
fail_lines=30
# run_group GROUP: the group's cases, in its planted project and a folder of
# work of its own (run in the background: what it sets is its own).
run_group() { # group
    planted=$verdict/$1
    work=$work/$1
    failures=0
    mkdir -p "$work" || return 1
    if ! lay_out; then
        fail "cannot lay out the planted project in $planted"
        return 1
    fi
    cd "$planted" || return 1
    "$1"
    finish
}
# The groups side by side, their lines in this order once all have ended;
# then the interrupted run alone: how long its end takes is part of its
# verdict, and a busy machine would drag it on.
groups="refusals nothing_run clean_run over_time checks_runner ci_judges"
pids=""
for group in $groups; do
    run_group "$group" >"$work/$group.lines" 2>&1 &
    pids="$pids $!"
done
for group in $groups; do
    # shellcheck disable=SC2086 # one word a process
    set -- $pids
    wait "$1" || failures=$((failures + 1))
    shift
    pids=$*
    cat "$work/$group.lines"
done
(run_group interrupted) || failures=$((failures + 1))
finish
