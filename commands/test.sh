# Usage: ./dev test                  every part side by side: the presets native, native-asan, win32, win32-clang (each built, then tested) and the checks of ./dev
# Usage: ./dev test [--tests REGEX] PART...  those parts alone (a preset, or a check of ./dev such as dev_any_folder); --tests: a preset's tests matching REGEX alone
# Usage: ./dev test --repeat N       both Win32 suites N times, each on new Wine prefixes booted from nothing, on a machine kept busy
# Usage: ./dev test --update-report  tests/tools/report.expected made anew from the host simulator's report as it is now, saying what changed
# Packages: build win32 load release junit bats
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev, after shell/library.sh.
#
# Each part is run by shell/test_part.sh in the background, side by side
# with the others, its output in build/test-PART.log: a preset is configured,
# built and tested, a check of ./dev is one test of the checks' own CTest
# tree. Each Win32 build tree has Wine sessions of its own, and inside it
# CTest runs the tests side by side too, each on a Wine desktop of its own.
# The runner's jobs, a file each: how a part passes, the summary and the
# exit (shell/test_verdict.sh); starting the parts and waiting for them
# (shell/test_schedule.sh); ending all a run started, however it ends
# (shell/test_ending.sh). Here: the parts a command line names, and each
# way of running them.
# shellcheck source=shell/test_verdict.sh
. shell/test_verdict.sh
# shellcheck source=shell/test_schedule.sh
. shell/test_schedule.sh
# shellcheck source=shell/test_ending.sh
. shell/test_ending.sh

PRESETS="native native-asan win32 win32-clang"
# The most one part may take, building included, before it is ended.
PART_SECONDS=900
CHECKS_TREE=build/dev-checks/tests

# The parts a command line names, each a preset or a check of ./dev, each
# once. A name is matched whole, word by word: "" or "win32 win32-clang" as
# one word is no part (the parts are run by name, and an empty one ran
# nothing and passed), and a part named twice would build one tree twice at
# once.
check_parts() { # part...
    known="$PRESETS $(tr '\n' ' ' <"$CHECKS_TREE/checks.txt")"
    named=" "
    for part in "$@"; do
        found=""
        for name in $known; do
            [ "$part" != "$name" ] || found=yes
        done
        if [ -z "$found" ]; then
            echo "dev: test: no part named \"$part\": a preset ($PRESETS) or a check of ./dev ($(paste -sd' ' "$CHECKS_TREE/checks.txt"))" >&2
            bad_usage
        fi
        case "$named" in
        *" $part "*)
            echo "dev: test: the part \"$part\" is named twice: name each part once" >&2
            bad_usage
            ;;
        esac
        named="$named$part "
    done
}

# The checks' own CTest tree, configured anew each run: cheap (it builds
# nothing), and it follows tests/dev/CMakeLists.txt.
configure_checks() {
    mkdir -p build
    if ! cmake -G Ninja -S tests/dev -B "$CHECKS_TREE" >build/configure-dev-checks.log 2>&1; then
        cat build/configure-dev-checks.log >&2
        die "test: configuring the checks of ./dev failed"
    fi
}

run_tests() { # part...
    run_started=$(date +%s)
    own_tmpdir
    stop_sessions_at_exit
    at_exit end_parts
    configure_checks
    # The copies of checks no longer registered.
    for folder in build/dev-checks/*/; do
        folder=${folder%/}
        [ -d "$folder" ] || continue
        case " tests $(tr '\n' ' ' <"$CHECKS_TREE/checks.txt") " in
        *" ${folder#build/dev-checks/} "*) ;;
        *) rm -rf "$folder" ;;
        esac
    done
    if [ $# -eq 0 ]; then
        # shellcheck disable=SC2046,SC2086 # one word a part
        set -- $PRESETS $(cat "$CHECKS_TREE/checks.txt")
    fi
    check_parts "$@"
    echo "dev: testing $* side by side; the logs are build/test-PART.log"
    run_parts "$@"
    write_times "$@"
    say_summary "$@"
}

# Both Win32 suites again and again, side by side, each time on prefixes
# booted from nothing, with every core kept busy: what a fresh CI machine
# under load meets.
repeat_tests() { # runs
    runs=$1
    own_tmpdir
    stop_sessions_at_exit
    at_exit end_parts
    build win32
    build win32-clang
    stress-ng --cpu "$(nproc)" --timeout 0 --quiet >/dev/null 2>&1 &
    load=$!
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'kill "$load"'
    # Not copied from the template: booted, as on a fresh machine.
    WINE_TEMPLATE=none
    export WINE_TEMPLATE
    runs_failed=0
    slowest_run=0
    run=1
    while [ "$run" -le "$runs" ]; do
        run_started=$(date +%s)
        for preset in win32 win32-clang; do
            rm -rf "build/$preset/wine"
            configure "$preset"
        done
        failed=""
        run_parts win32-repeat win32-clang-repeat >"build/repeat-$run.log" 2>&1
        sed "s/^dev: /dev: run $run: /" "build/repeat-$run.log"
        for preset in win32 win32-clang; do
            cp "build/test-$preset-repeat.log" "build/repeat-$run-$preset.log"
        done
        if [ -z "$failed" ]; then
            run_result=passed
        else
            run_result=FAILED
            runs_failed=$((runs_failed + 1))
        fi
        seconds=$(($(date +%s) - run_started))
        [ "$seconds" -le "$slowest_run" ] || slowest_run=$seconds
        echo "dev: run $run of $runs: $run_result in $seconds s (build/repeat-$run-*.log)"
        run=$((run + 1))
    done
    kill "$load" 2>/dev/null || true
    echo "dev: $runs runs on new prefixes under load: $runs_failed failed; the slowest took $slowest_run s"
    [ "$runs_failed" -eq 0 ]
}

# The host simulator's report test, run once with its report saved; the
# report then goes in place of tests/tools/report.expected, and what changed
# is said. The only way the tests change a tracked file.
update_report() {
    expected=tests/tools/report.expected
    got=build/report.got
    rm -f "$got"
    HOST_REPORT_SAVE=$PWD/$got
    export HOST_REPORT_SAVE
    tests_regex='^host_report$'
    run_status=0
    (run_tests win32) || run_status=$?
    # Interrupted: ended as such, nothing written.
    [ "$run_status" -le 128 ] || exit "$run_status"
    [ -s "$got" ] || die "test --update-report: the report test wrote no report ($got); see build/test-win32.log"
    if cmp -s "$got" "$expected"; then
        echo "dev: test --update-report: $expected is unchanged"
        return
    fi
    changes=$(diff "$expected" "$got" | grep -c '^[<>]' || true)
    cp "$got" "$expected"
    echo "dev: test --update-report: $expected made anew, $changes lines added or removed; read them over with: git diff $expected"
}

tests_regex=""
case "$#:${1:-}" in
1:--update-report) update_report ;;
2:--repeat)
    whole_number "$2" 1 1000 ||
        { echo "dev: test: --repeat takes a whole number from 1 to 1000, not \"$2\"" >&2; bad_usage; }
    repeat_tests "$2"
    ;;
[3-9]:--tests | [1-9][0-9]:--tests)
    tests_regex=$2
    [ -n "$tests_regex" ] || bad_usage
    shift 2
    run_tests "$@"
    ;;
*:--*) bad_usage ;;
*) run_tests "$@" ;;
esac
