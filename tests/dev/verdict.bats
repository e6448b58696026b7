#!/usr/bin/env bats
# ./dev test's own verdict, proven on small projects laid out in the copy's
# build/verdict: the copy's dev, shell/, commands/ and .ci/run, with presets
# of the runner's names (all native, built in seconds) whose tests are
# GoogleTest programs, and a check of ./dev of its own. Each case plants
# what it needs (a failing program, one that runs no test, tests CTest does
# not run, a broken source, a failing check, a check over its time, a test
# whose child ignores TERM) and wants the runner's status and words: each
# failed part and test named, with its time, the counts, each part's line
# before the summary and the summary last; a clean run passes, with a live
# line on a terminal; a part over its time is named so, and the Win32
# trees' Wine sessions are stopped; an interrupted run ends what it
# started; the checks' own runner (tests/dev/run.sh) fails with any check
# it ran; and .ci/run fails a run whose summary is not a pass, whatever its
# status. The cases run one after another in one planted project (run.sh's
# in one made a repository); the two parts over their time, which wait on
# clocks, run from the start in projects of their own beside them.
#   COPY= (the environment: a copy of the project, run.sh's)
# shellcheck disable=SC2016 # JSON's, CMake's and the planted scripts' own
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

# In the copy's build/, which its next run keeps: the planted trees are
# built on there, not made anew, and GoogleTest is built once for them all.
verdict=$COPY/build/verdict
gtest_source=/usr/src/googletest
files=$BATS_FILE_TMPDIR
# The runner's last line, either way.
summary='dev: (all tests passed|tests FAILED in:)'
ci_refusal='ci: ./dev test exited 0, but its output does not end with "dev: N passed, 0 failed" and "dev: all tests passed"'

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

# lay_out: in $planted, the project's own files, as the copy has them, and
# the planted ones.
lay_out() {
    mkdir -p "$planted/build/dev-checks/dev_planted" "$planted/tests/dev" "$planted/plugin" "$planted/cmake" \
        "$planted/.ci" || return 1
    rm -rf "$planted/shell" "$planted/commands" || return 1
    cp -R "$COPY/shell" "$COPY/commands" "$planted/" || return 1
    cp "$COPY/dev" "$planted/dev" && cp "$COPY/.ci/run" "$planted/.ci/run" &&
        write_file "$planted/cmake/test_programs.cmake" <"$COPY/cmake/test_programs.cmake" || return 1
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
    local preset comma kind
    printf '{ "version": 6'
    for kind in configure build test; do
        printf ',\n"%sPresets": [' "$kind"
        comma=""
        for preset in native native-asan win32 win32-clang; do
            case $kind in
            configure) printf '%s\n  { "name": "%s", "generator": "Ninja", "binaryDir": "${sourceDir}/build/%s" }' \
                "$comma" "$preset" "$preset" ;;
            build) printf '%s\n  { "name": "%s", "configurePreset": "%s" }' "$comma" "$preset" "$preset" ;;
            test) printf '%s\n  { "name": "%s", "configurePreset": "%s", "output": { "outputOnFailure": true } }' \
                "$comma" "$preset" "$preset" ;;
            esac
            comma=,
        done
        printf ']'
    done
    printf '\n}\n'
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
add_test(NAME dev_planted COMMAND sh -c "nice >\"$0/niceness\"; echo 'ok 1 a planted pass'; [ ! -e \"$0/fail\" ] || { echo 'not ok 2 a planted failure'; echo 'FAIL  planted: status 1'; exit 1; }; [ ! -e \"$0/slow\" ] || { [ \"$(cat \"$0/slow\")\" != ignores ] || trap '' TERM; sleep 20; }" ${CMAKE_CURRENT_SOURCE_DIR})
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
            -DINSTALL_GTEST=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON >"$files/gtest.log" 2>&1 &&
        in_build_pool cmake --build "$verdict/gtest" >>"$files/gtest.log" 2>&1
}

# plant WHAT...: the planted project's tests, each WHAT one of: pass (a
# passing program, and a fixture's set-up and tear-down), broken
# (the same, its source broken), failure (a failing program), no_tests (one
# that runs no test), not_run (a test CTest does not run: disabled, and one
# skipped by its status), lingers (the test of lingers.sh), failing_check
# (the check of ./dev fails). Nothing named, no test at all.
plant() {
    local what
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
        printf '%s\n' '#include <gtest/gtest.h>' '#include <fstream>' '#include <unistd.h>'
        [ "$1" = pass ] || echo '#error a planted broken build'
        printf '%s\n' 'TEST(Planted, Passes) { std::ofstream("program.niceness") << nice(0) << "\n"; EXPECT_EQ(2, 1 + 1); }'
    } | write_file "$planted/tests/passing_test.cpp"
    # Each tree's build, test program and other tests write down the
    # niceness they ran at.
    printf '%s\n' 'add_test_program(planted_pass 30 tests/passing_test.cpp)' \
        'add_custom_target(planted_niceness ALL COMMAND sh -c "nice >build.niceness")' \
        'add_test(NAME planted_start COMMAND sh -c "nice >tests.niceness")' 'add_test(NAME planted_stop COMMAND true)' \
        'set_tests_properties(planted_start PROPERTIES FIXTURES_SETUP planted LABELS fixture TIMEOUT 10)' \
        'set_tests_properties(planted_stop PROPERTIES FIXTURES_CLEANUP planted LABELS fixture TIMEOUT 10)'
}

# over_time ENDS: in the project over_time_ENDS, the check runs 20 s, past
# its part's bound, made 3 s. ENDS is "ends" (the part ends on TERM,
# timeout's status 124) or "ignores" (its shell and its test ignore TERM: it
# ends only by KILL, 137). Either way the runner's exit must stop each
# Win32 tree's Wine sessions, which a part ended by KILL never stopped
# itself: the trees' wrappers here only note their calls. The run's status
# and output are left in $files/over_time_ENDS.status and .out.
over_time() {
    local preset status=0
    planted=$verdict/over_time_$1
    cd "$planted" || return 1
    plant
    sed -i 's/^PART_SECONDS=900$/PART_SECONDS=3/' commands/test.sh
    [ "$1" = ends ] || sed -i 's/^set -eu$/set -eu; trap "" TERM/' shell/test_part.sh
    for preset in win32 win32-clang; do
        mkdir -p "build/$preset/wine"
        printf '%s\n' '#!/bin/sh' 'echo "$*" >>"$0.calls"' >"build/$preset/wine/wine"
        chmod +x "build/$preset/wine/wine"
    done
    rm -f build/*/wine/wine.calls
    echo "$1" >tests/dev/slow
    timeout --foreground -k 2 120 ./dev test dev_planted >"$files/over_time_$1.out" 2>&1 </dev/null || status=$?
    echo "$status" >"$files/over_time_$1.status"
}

# over_time_ended ENDS: whether over_time ENDS has ended, waiting up to 130 s.
over_time_ended() {
    wait_for_file "$files/over_time_$1.status" 1300
}

# The planted projects, GoogleTest, and the parts over their time started.
setup_file() {
    local name
    # The planted builds are a few small sources each: they take turns among
    # themselves, not behind the machine's big builds.
    DEV_BUILD_POOL=$verdict/build-pool.lock
    export DEV_BUILD_POOL
    for name in project checks_runner over_time_ends over_time_ignores; do
        planted=$verdict/$name
        lay_out || fail "cannot lay out the planted project in $planted"
    done
    for name in ends ignores; do
        over_time "$name" </dev/null >"$files/over_time_$name.log" 2>&1 3>&- &
    done
    build_gtest || fail "$(batslib_decorate "cannot build GoogleTest for the planted projects in $verdict" \
        <"$files/gtest.log")"
}

# Nothing of the parts over their time outlives the file.
teardown_file() {
    over_time_ended ends || :
    over_time_ended ignores || :
}

setup() {
    planted=$verdict/project
    cd "$planted" || return 1
}

# What a case planted in the runner goes with it; what it started ends.
teardown() {
    cp "$COPY/dev" "$verdict/project/dev"
    cp "$COPY/shell/test_verdict.sh" "$verdict/project/shell/test_verdict.sh"
    # shellcheck disable=SC2086 # one word a process
    stop_background $background
}

# keep_run NAME: the last run's status and output, for the cases after
# this one (kept_run NAME).
keep_run() {
    printf '%s\n' "$output" >"$files/$1.out"
    echo "$status" >"$files/$1.status"
}

kept_run() {
    [ -s "$files/$1.status" ] || fail "the case before this one left no run of its own"
    status=$(cat "$files/$1.status")
    output=$(cat "$files/$1.out")
    mapfile -t lines <<<"$output"
}

# assert_part_failed PART: the line of PART, failed, with its time, status
# and log.
assert_part_failed() {
    assert_line --regexp "^dev: $1: FAILED after [0-9]* s \(status [1-9][0-9]*; build/test-$1\.log\):\$"
}

# assert_parts_first: each part's line comes before the summary.
assert_parts_first() {
    local total last_part
    total=$(printf '%s\n' "$output" | grep -n '^dev: total ' | cut -d: -f1) || :
    last_part=$(printf '%s\n' "$output" | grep -nE '^dev: (native|native-asan|win32|win32-clang|dev_planted): ' |
        tail -n 1 | cut -d: -f1)
    if [ -z "$total" ] || [ -z "$last_part" ] || [ "$last_part" -gt "$total" ]; then
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
            batslib_decorate "the parts' lines do not all come before the summary")"
    fi
}

# A part not there, failures planted, --tests.
@test "a part that is not there: status 2, the usage" {
    run_bounded 60 ./dev test dev_missing
    assert_status 2
    assert_line "dev: usage:"
}

@test "planted failures: status 1, each failed part named with its status and log, a check's failed cases, the summary last" {
    plant failure failing_check pass
    run_bounded 120 ./dev test native win32 dev_planted
    keep_run failures
    assert_failure 1
    assert_line "        not ok 2 a planted failure"
    assert_line "        FAIL  planted: status 1"
    refute_line --partial "ok 1 a planted pass"
    assert_line --regexp '^dev: [1-9][0-9]* passed, 3 failed$'
    assert_part_failed native
    assert_part_failed win32
    assert_part_failed dev_planted
    assert_summary "$summary" "dev: tests FAILED in: native win32 dev_planted"
}

@test "planted failures: each part's line before the summary" {
    kept_run failures
    assert_parts_first
}

@test "planted failures: planted_failure named, with its time, in native and win32" {
    local named
    kept_run failures
    named=$(printf '%s\n' "$output" | grep -c '^    planted_failure (fail, [0-9.]* s)$') || :
    [ "$named" -eq 2 ] || fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
        batslib_decorate "planted_failure is named $named times with its time, not twice")"
}

# The planted failure is there: --tests runs what it names, and only that.
@test "--tests runs the tests it names alone" {
    plant failure failing_check pass
    run_bounded 120 ./dev test --tests '^planted_pass$' native
    assert_success
    assert_line "dev: 1 passed, 0 failed"
    assert_summary "$summary" "dev: all tests passed"
}

@test "--tests that names only fixtures fails, saying so" {
    plant failure failing_check pass
    run_bounded 120 ./dev test --tests planted_st native
    assert_failure 1
    assert_line "dev: tests FAILED in: native"
    assert_line --regexp '^    native \| dev: test: --tests "planted_st" names no test of native.*$'
}

# A program and a part that run no test, a build that fails.
@test "a program that runs no test fails" {
    plant pass no_tests
    run_bounded 120 ./dev test --tests '^planted_no_tests$' native
    assert_failure 1
    assert_line "dev: tests FAILED in: native"
    assert_line --regexp '^    planted_no_tests \(fail, [0-9.]* s\)$'
}

@test "a part that runs no test fails" {
    plant
    run_bounded 120 ./dev test native
    assert_failure 1
    assert_line "dev: tests FAILED in: native"
}

# CTest exits 0 over a test it did not run: the runner counts each one.
@test "tests that CTest did not run fail their part, each named" {
    plant pass not_run
    run_bounded 120 ./dev test native
    assert_failure 1
    assert_line --regexp '^dev: [1-9][0-9]* passed, 2 failed$'
    assert_line "dev: tests FAILED in: native"
    assert_line --regexp '^    planted_disabled \(disabled, [0-9.]* s\)$'
    assert_line --regexp '^    planted_skipped \(notrun, [0-9.]* s\)$'
}

# The tree holds the passing program's last build: a build that fails must
# not leave it to pass.
@test "a part whose build fails fails" {
    plant broken
    run_bounded 120 ./dev test --tests '^planted_pass$' native
    assert_failure 1
    assert_line "dev: tests FAILED in: native"
    assert_line '    native | dev: building native failed'
}

# A clean run of every part, on a terminal (script gives it one): the live
# line below the parts' lines, each line as the live line last left it.
@test "a clean run, on a terminal: status 0, every test counted, all passed last" {
    plant pass
    rm -f build/*/*.niceness tests/dev/niceness
    run_bounded 120 env TERM=dumb script -qefc "./dev test" "$files/typescript"
    tr -d '\r' <"$files/typescript" | sed 's/\x1b\[K//g' >"$files/screen"
    output=$(sed 's/\r$//' "$files/typescript" | awk -F'\r' '{ print $NF }' | sed 's/\x1b\[K//g' |
        grep -v '^Script \(started\|done\)\|^$') || :
    mapfile -t lines <<<"$output"
    keep_run clean
    assert_success
    assert_line "dev: 13 passed, 0 failed"
    assert_summary "$summary" "dev: all tests passed"
}

@test "a clean run: each part's line before the summary" {
    kept_run clean
    assert_parts_first
}

# What may wait on a clock (a Wine tree's tests, a shell test, a check of
# ./dev) runs at the caller's niceness; the builds and the native test
# programs, which wait on none, yield (10 more, at most 19). The planted
# trees are all native: their test programs all yield.
@test "a clean run: the tests and the check at the caller's niceness, the builds and the test programs at 10 more" {
    local caller yields entry path expected got wrong=""
    kept_run clean
    caller=$(nice)
    yields=$((caller + 10))
    [ "$yields" -le 19 ] || yields=19
    for entry in "build/native/tests.niceness $caller" "build/native-asan/tests.niceness $caller" \
        "build/win32/tests.niceness $caller" "build/win32-clang/tests.niceness $caller" \
        "build/native/program.niceness $yields" "build/native-asan/program.niceness $yields" \
        "tests/dev/niceness $caller" "build/native/build.niceness $yields" "build/win32/build.niceness $yields"; do
        path=${entry% *} expected=${entry##* }
        got=$(cat "$path" 2>/dev/null) || got=nothing
        [ "$got" = "$expected" ] || wrong="$wrong $path: $got, not $expected;"
    done
    [ -z "$wrong" ] || fail "not at the niceness of what it waits on:$wrong"
}

@test "a clean run: on a terminal, a live line of what runs" {
    kept_run clean
    grep -q 'dev: running: native native-asan win32 win32-clang; waiting: dev_planted' "$files/screen" ||
        grep -q 'dev: running: native native-asan win32 win32-clang dev_planted' "$files/screen" ||
        fail "$(batslib_decorate "no live line on a terminal" <"$files/screen")"
}

@test ".ci/run on a clean project passes, and checks the release" {
    plant pass
    run_bounded 120 .ci/run
    assert_success
    assert_line "release: none here"
}

# tests/dev/run.sh, on which each check's verdict rests: it runs the checks
# named in a copy of the project (a clone of it, with its changes), and
# fails when one of them failed, by its status, said with FAIL or not, or
# when part of the copy's folder name was run as a command.
# run_checks CHECK...: run.sh on the checks named, planted_bats.bats's, in a
# planted project made a repository.
run_checks() {
    planted=$verdict/checks_runner
    cd "$planted" || return 1
    plant
    printf '%s\n' '@test "passes" { true; }' '@test "fails" { false; }' '@test "marks" { : >"$COPY/../MARK"; }' \
        >tests/dev/planted_bats.bats
    cp "$COPY/tests/dev/run.sh" tests/dev/run.sh
    if [ ! -d .git ] && ! { git init -q && echo /build/ >.gitignore && git add -A &&
        git -c user.name=planted -c user.email=planted@localhost commit -q -m planted; }; then
        fail "cannot make the planted project a repository"
    fi
    run_bounded 60 sh tests/dev/run.sh "$planted" "$@"
}

@test "run.sh: a check whose cases pass passes" {
    run_checks planted_bats:^passes
    assert_success
    assert_line "ok 1 passes"
    refute_line --partial "FAIL  "
}

@test "run.sh: a check with a case that fails fails, saying so" {
    run_checks planted_bats:^fails
    assert_failure 1
    assert_line "FAIL  planted_bats:^fails: status 1"
}

@test "run.sh: one failed check among passed ones fails" {
    run_checks planted_bats:^passes planted_bats:^fails planted_bats:^passes
    assert_failure 1
    assert_line "FAIL  planted_bats:^fails: status 1"
    assert_equal "$(grep -c '^ok 1 passes$' <<<"$output")" 2
}

@test "run.sh: a check that ran part of the folder's name fails" {
    run_checks planted_bats:^marks
    assert_failure 1
    assert_line "ok 1 marks"
    assert_line --regexp "^FAIL  part of the folder's name was run as a command: .*/MARK\$"
}

@test "run.sh: a check not there is refused, before a copy is made" {
    run_checks planted_nothing
    assert_failure 2
    assert_output --partial 'no check named "planted_nothing"'
    refute_line --partial "dev checks in "
}

# .ci/run judges the tests by their summary as well as by their status: with
# the runner's exit after a failure planted away, it still fails.
plant_exit_away() {
    sed -i '/^        echo "dev: tests FAILED in:$failed_in" >&2$/{n;/^        exit 1$/d}' shell/test_verdict.sh
}

@test "the runner's exit planted away: ./dev test exits 0" {
    plant failure pass
    plant_exit_away
    run_bounded 120 ./dev test native
    assert_success
    assert_line "dev: tests FAILED in: native"
}

@test "... and .ci/run fails it by its summary" {
    plant failure pass
    plant_exit_away
    run_bounded 120 .ci/run
    assert_failure 1
    assert_line "$ci_refusal"
}

# ci_case SAID TEST_STATUS RELEASE_STATUS: .ci/run, with a ./dev that stands
# in for the runner and for the release's check: it exits with the status
# given after the lines given (\n between them).
ci_case() {
    printf '%s\n' '#!/bin/sh' "[ \"\$1\" = test ] || { echo 'release: checked'; exit $3; }" \
        "printf '$1\\n'; exit $2" >dev
    run_bounded 60 .ci/run
}

# .ci/run passes only a run of status 0 whose summary counts some tests,
# none failed, then "all tests passed", last; and then only if the
# release's check passes.
@test ".ci/run passes a run of status 0 that counts tests, none failed, then all passed, and checks the release" {
    ci_case 'dev: 12 passed, 0 failed\ndev: all tests passed' 0 0
    assert_success
    assert_line "release: checked"
}

@test ".ci/run fails a run of status 0 that counts no test passed" {
    ci_case 'dev: 0 passed, 0 failed\ndev: all tests passed' 0 0
    assert_failure 1
    assert_line "$ci_refusal"
}

@test ".ci/run fails a run of status 0 that counts a test failed" {
    ci_case 'dev: 12 passed, 1 failed\ndev: all tests passed' 0 0
    assert_failure 1
    assert_line "$ci_refusal"
}

@test ".ci/run fails a run of status 0 whose last line names parts that failed" {
    ci_case 'dev: 12 passed, 0 failed\ndev: tests FAILED in: native' 0 0
    assert_failure 1
    assert_line "$ci_refusal"
}

@test ".ci/run fails a run of status 0 that never says all tests passed" {
    ci_case 'dev: 12 passed, 0 failed' 0 0
    assert_failure 1
    assert_line "$ci_refusal"
}

@test ".ci/run fails a run of status 0 that counts no tests" {
    ci_case 'dev: all tests passed' 0 0
    assert_failure 1
    assert_line "$ci_refusal"
}

@test ".ci/run fails a run of status 0 whose summary is not last" {
    ci_case 'dev: 12 passed, 0 failed\ndev: all tests passed\na line after them' 0 0
    assert_failure 1
    assert_line "$ci_refusal"
}

@test ".ci/run fails a run of status 1, whatever its summary" {
    ci_case 'dev: 12 passed, 0 failed\ndev: all tests passed' 1 0
    assert_failure 1
    assert_line "dev: all tests passed"
}

@test ".ci/run fails when the release's check fails" {
    ci_case 'dev: 12 passed, 0 failed\ndev: all tests passed' 0 1
    assert_failure 1
    assert_line "release: checked"
}

# over_time_case ENDS: the run over_time ENDS (setup_file) left, once it has
# ended; it was named so.
over_time_case() {
    over_time_ended "$1" || fail "the part over its time ($1) never ended"
    status=$(cat "$files/over_time_$1.status")
    output=$(tr -d '\r' <"$files/over_time_$1.out")
    mapfile -t lines <<<"$output"
    assert_failure 1
    assert_line "dev: tests FAILED in: dev_planted"
    assert_line '    dev_planted | dev: test: dev_planted: still running after 3 s: ended'
}

# wine_stopped ENDS: the runner stopped each Win32 tree's sessions in the
# project over_time_ENDS.
wine_stopped() {
    local preset stopped=""
    over_time_ended "$1" || fail "the part over its time ($1) never ended"
    for preset in win32 win32-clang; do
        grep -qx stop "$verdict/over_time_$1/build/$preset/wine/wine.calls" 2>/dev/null && stopped="$stopped $preset"
    done
    [ "$stopped" = " win32 win32-clang" ] ||
        fail "the runner did not stop the Wine sessions of each Win32 tree (only of:${stopped:- none})"
}

@test "a part over its time, ended on TERM, is named so" { over_time_case ends; }
@test "... ended on TERM: the runner stopped the Wine sessions of each Win32 tree" { wine_stopped ends; }
@test "a part over its time, ended only by KILL, is named so" { over_time_case ignores; }
@test "... ended only by KILL: the runner stopped the Wine sessions of each Win32 tree" { wine_stopped ignores; }

# INT to ./dev's process alone while a test runs whose child ignores TERM:
# status 130 without the word of an end that drags on, and the child gone.
# Alone, once the parts over their time have ended: how long its end takes
# is part of its verdict, and a busy machine would drag it on.
@test "an interrupted run: status 130, ending what it started, without dragging on" {
    local dev_pid
    over_time_ended ends || :
    over_time_ended ignores || :
    plant pass lingers
    rm -f build/lingers.group "$files/lingers.group"
    ./dev test --tests '^planted_lingers$' native >"$files/interrupted.out" 2>&1 </dev/null 3>&- &
    dev_pid=$!
    ended_after_case "$dev_pid"
    wait_for_log build/lingers.group group 600 "$dev_pid" ||
        fail "$(batslib_decorate "the lingering test never started" <"$files/interrupted.out")"
    sed -n 's/^group //p' build/lingers.group >"$files/lingers.group"
    kill -INT "$dev_pid"
    if ! wait_gone "$dev_pid" 300; then
        kill -KILL "$dev_pid" "-$(cat "$files/lingers.group")" 2>/dev/null || :
        fail "$(batslib_decorate "./dev still runs 30 s after INT" <"$files/interrupted.out")"
    fi
    status=0
    wait "$dev_pid" || status=$?
    output=$(tr -d '\r' <"$files/interrupted.out")
    mapfile -t lines <<<"$output"
    assert_failure 130
    assert_line "dev: test: interrupted (INT): ending what it started"
    refute_output --partial "still ending what it started"
}

@test "an interrupted run: the test's child ended with it" {
    local group tries=0
    [ -s "$files/lingers.group" ] || fail "the case before this one left no group of the test's child"
    group=$(cat "$files/lingers.group")
    while kill -0 "-$group" 2>/dev/null && [ "$tries" -lt 20 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    if kill -0 "-$group" 2>/dev/null; then
        kill -KILL "-$group" 2>/dev/null || :
        fail "the test's child still runs"
    fi
}
