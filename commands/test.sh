# Usage: ./dev test                  every part side by side: the presets native, native-asan, win32, win32-clang (each built, then tested) and the checks of ./dev
# Usage: ./dev test [--tests REGEX] PART...  those parts alone (a preset, or a check of ./dev such as dev_any_folder); --tests: a preset's tests matching REGEX alone
# Usage: ./dev test --repeat N       both Win32 suites N times, each on new Wine prefixes booted from nothing, on a machine kept busy
# Usage: ./dev test --update-report  tests/tools/report.expected made anew from the host simulator's report as it is now, saying what changed
# Packages: build win32 load release junit
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev, after shell/library.sh.
#
# Each part is run by shell/test_part.sh in the background, side by side
# with the others, its output in build/test-PART.log: a preset is configured,
# built and tested, a check of ./dev is one test of the checks' own CTest
# tree. Each Win32 build tree has Wine sessions of its own, and inside it
# CTest runs the tests side by side too, each on a Wine desktop of its own.
# Every part's results are read from CTest's JUnit file,
# build/test-PART.xml. A part's line is printed as it ends; on a terminal a
# live line below says what still runs. The summary comes last: the total,
# the tests passed and failed over every part, the parts that failed.

PRESETS="native native-asan win32 win32-clang"
# The most one part may take, building included, before it is ended.
PART_SECONDS=900
CHECKS_TREE=build/dev-checks/tests

# Whatever ends the run, nothing it put in TMPDIR outlives it: the run has a
# temporary folder of its own there, every process it starts has it as
# TMPDIR, and it is removed last (a test ended by KILL, or one that forgot,
# leaves its folders in it).
own_tmpdir() {
    run_tmpdir=$(mktemp -d) || die "test: cannot make a temporary folder in TMPDIR, ${TMPDIR:-/tmp}"
    at_exit 'rm -rf "$run_tmpdir"'
    TMPDIR=$run_tmpdir
    export TMPDIR
}

# Whatever ends the run, no Wine session of a test run outlives it: an
# interrupted ctest leaves its session's owner gone, and stop then ends it.
# Both trees' at once.
stop_sessions_at_exit() {
    at_exit 'for preset in win32 win32-clang; do
        [ ! -x "build/$preset/wine/wine" ] || "build/$preset/wine/wine" stop &
    done
    wait'
}

# Every process below the PIDs given, and each PID: one look over every
# process (a ps for each one took seconds on a busy machine, where the
# run's end has 3 s).
process_tree() { # pid...
    ps -e -o pid= -o ppid= | awk -v roots=" $* " '
        { parent[$1] = $2 }
        END {
            for (pid in parent)
                for (up = pid; up > 1; up = parent[up])
                    if (index(roots, " " up " ")) { print pid; break }
        }'
}

# The process groups of the processes given but this shell's own: each
# part's timeout made one, and so may what it runs (a test's own timeout); a
# process of one whose parent has ended is no longer anyone's child.
groups_of() { # pid...
    [ $# -gt 0 ] || return 0
    own=$(ps -o pgid= -p $$ | tr -d ' ')
    ps -o pgid= -p "$(printf '%s,' "$@")" 2>/dev/null | tr -d ' ' | sort -u | grep -vx "$own" || true
}

# Whether any process given (PID), or any process of a group given (-PGID),
# still runs: a zombie, ended but not yet waited for, does not (a group of
# zombies alone is taken as running: its processes' parents are ending too,
# and the wait is bounded). Asked of the kernel by the shell: a ps over
# every process, ten times a second, took a second each on a busy machine.
any_alive() { # pid|-pgid...
    for id in "$@"; do
        case "$id" in
        -*) ;;
        *) stat_field "$id" 1 && [ "$field" != Z ] && return 0 ;;
        esac
    done
    for id in "$@"; do
        case "$id" in
        -*) kill -0 -- "$id" 2>/dev/null && return 0 ;;
        esac
    done
    return 1
}

# Ends the parts still running, with everything they started, and waits for
# them: TERM to every process below them and to their process groups, so
# that each part ends its Wine sessions on its way out; after 1 s, KILL to
# what has not ended (a test's child that traps TERM, say, or a ./dev of a
# check still ending its own): an interrupted run ends within 3 s, and the
# Wine sessions of its trees are stopped after.
parts_running=""
end_parts() {
    [ -n "$parts_running" ] || { end_marked; return 0; }
    # shellcheck disable=SC2046,SC2086 # one word a process
    set -- $(process_tree $parts_running)
    # shellcheck disable=SC2046 # one word a group
    set -- "$@" $(groups_of "$@" | sed 's/^/-/')
    kill -TERM -- "$@" 2>/dev/null || true
    tenths=0
    while any_alive "$@" && [ "$tenths" -lt 10 ]; do
        sleep 0.1
        tenths=$((tenths + 1))
    done
    kill -KILL -- "$@" 2>/dev/null || true
    end_marked
    # shellcheck disable=SC2086 # one word a process
    wait $parts_running 2>/dev/null || true
    parts_running=""
}

# Every process a part starts carries this run's mark in its environment,
# however it was started (in a group or session of its own, or left an
# orphan by a parent that ended), so that the run's end finds each one. A
# ./dev test run inside a test adds its own mark to the list.
run_mark=$$.$(date +%s%N)
DEV_TEST_RUNS="${DEV_TEST_RUNS:+$DEV_TEST_RUNS }$run_mark"
export DEV_TEST_RUNS

# The processes that carry this run's mark. (The list is made before grep
# starts, so grep is not in it; this shell and its subshells, forked before
# the mark was set, carry none in the environment they were started with.)
marked() {
    marked_files=$(grep -lszE "^DEV_TEST_RUNS=(.* )?${run_mark%%.*}[.]${run_mark#*.}( .*)?\$" /proc/[0-9]*/environ)
    for file in $marked_files; do
        file=${file#/proc/}
        echo "${file%/environ}"
    done
}

# KILL to every marked process, again until none is left (up to 5 s): one
# may start another while it is being ended.
end_marked() {
    tenths=0
    while left=$(marked) && [ -n "$left" ] && [ "$tenths" -lt 50 ]; do
        # shellcheck disable=SC2086 # one word a process
        kill -KILL $left 2>/dev/null || true
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# start_part NAME preset PRESET | NAME check CHECK: runs shell/test_part.sh
# in the background, bounded, its output in build/test-NAME.log, its results
# in build/test-NAME.xml; build/test-NAME.result gets its status and seconds
# once it has ended, and NAME is written to the runner's events (descriptor
# 7, which what the part runs does not hold).
start_part() { # name kind what
    name=$1
    rm -f "build/test-$1.result" "build/test-$1.xml" "build/test-$1.built" "build/test-$1.results"
    (
        started=$(date +%s)
        part_status=0
        # timeout puts the part in a process group of its own, so that one
        # over its time is ended whole, with every program it started.
        set -- "$1" "$2" "$3" "$PWD/build/test-$1.xml"
        # --tests: a preset's tests alone.
        [ "$2" != preset ] || [ -z "$tests_regex" ] || set -- "$@" "$tests_regex"
        shift
        # What waits on a clock comes first where the machine is busy (two
        # cores, say): the Wine programs, of the Wine trees and of the checks
        # of ./dev (a player that must answer the host within 3 s). The
        # native presets' tests and every build (in_build_pool) wait on no
        # clock, and use the cores the others leave. With cores to spare, it
        # changes nothing.
        niceness=0
        case "$name" in native*) niceness=10 ;; esac
        nice -n "$niceness" timeout -k 2 "$PART_SECONDS" bash shell/test_part.sh "$@" >"build/test-$name.log" 2>&1 \
            </dev/null 7>&- || part_status=$?
        if [ "$part_status" -eq 124 ] || [ "$part_status" -eq 137 ]; then
            echo "dev: test: $name: still running after $PART_SECONDS s: ended" >>"build/test-$name.log"
        fi
        echo "$part_status $(($(date +%s) - started))" >"build/test-$name.result.new"
        mv "build/test-$name.result.new" "build/test-$name.result"
        echo "$name" >&7
    ) &
    parts_running="$parts_running $!"
}

# junit_results FILE: "RESULT SECONDS NAME" for each test of a CTest JUnit
# file, RESULT as CTest writes it: run (passed), fail, notrun...
junit_results() { # file
    count=$(xmllint --xpath 'count(/testsuite/testcase)' "$1") || return 1
    number=1
    while [ "$number" -le "$count" ]; do
        case=/testsuite/testcase[$number]
        # One line, whether or not xmllint ends what it prints with a line end.
        line=$(xmllint --xpath "concat($case/@status, ' ', $case/@time, ' ', $case/@name)" "$1") || return 1
        printf '%s\n' "$line"
        number=$((number + 1))
    done
}

# part_results NAME: the results of a part that has ended (junit_results),
# read once; fails if the part left no readable JUnit file.
part_results() { # name
    results=build/test-$1.results
    if [ ! -f "$results" ]; then
        [ -s "build/test-$1.xml" ] || return 1
        junit_results "build/test-$1.xml" >"$results.new" 2>/dev/null || return 1
        mv "$results.new" "$results"
    fi
    cat "$results"
}

# What each part that ended says, once: set by report_part.
passed_total=0
failed_total=0
failed=""

# report_part NAME: prints the line of a part that has ended, with, for a
# failed one, what failed; counts its tests. A part passed when it ended with
# status 0 and CTest reported at least one test, every one passed.
report_part() { # name
    log="build/test-$1.log"
    result=$(cat "build/test-$1.result")
    status=${result%% *}
    seconds=${result#* }
    results=$(part_results "$1" || true)
    passed=$(printf '%s\n' "$results" | grep -c '^run ' || true)
    not_passed=$(printf '%s\n' "$results" | grep -vc '^run \|^$' || true)
    passed_total=$((passed_total + passed))
    failed_total=$((failed_total + not_passed))
    if [ "$status" = 0 ] && [ "$passed" -gt 0 ] && [ "$not_passed" -eq 0 ]; then
        phases=$(sed -n 's/^dev: test: \(built\|sessions up\) after \([0-9]*\) s$/\1 after \2 s/p' "$log" |
            paste -sd, - | sed 's/,/, /g')
        slowest=$(printf '%s\n' "$results" | sort -k2,2 -rn | head -n 3 |
            awk '{ printf "%s%s %.1f s", (NR > 1 ? ", " : ""), $3, $2 }')
        case " $PRESETS " in
        *" ${1%-repeat} "*) echo "dev: $1: passed in $seconds s${phases:+ ($phases)}; $passed tests, the slowest $slowest" ;;
        # A check of ./dev is one test; its cases are its "ok" lines.
        *) echo "dev: $1: passed in $seconds s; $(xmllint --xpath 'string(/testsuite/testcase/system-out)' \
            "build/test-$1.xml" | grep -c '^ok ') cases" ;;
        esac
        return
    fi
    failed="$failed $1"
    echo "dev: $1: FAILED after $seconds s (status $status; $log):" >&2
    if [ "$not_passed" -gt 0 ]; then
        printf '%s\n' "$results" | awk '$1 != "run" && NF { printf "    %s (%s, %.1f s)\n", $3, $1, $2 }' >&2
        # A check of ./dev says which of its cases failed.
        grep '^FAIL ' "$log" | sed 's/^/        /' >&2 || true
    else
        # Not a test that failed, but a part that never reported: a build
        # that failed, a runner cut off.
        failed_total=$((failed_total + 1))
        tail -n 20 "$log" | sed "s/^/    $1 | /" >&2
    fi
}

# live_line TEXT: on a terminal, TEXT in place of the last live line,
# cut to the terminal's width; nothing elsewhere. The cursor is left at the
# line's start, so that whatever is written next (a word of an interrupt,
# say) begins a line of its own rather than following the live text.
live_line() { # text
    [ -n "$live" ] || return 0
    printf '\r\033[K%s\r' "$(printf '%s' "$1" | cut -c "1-$((live_width - 1))")"
}

# The terminal's live line, if standard output is one: $live and its width.
start_live_line() {
    live=""
    [ -t 1 ] || return 0
    live=yes
    live_width=$(tput cols 2>/dev/null || true)
    [ "${live_width:-0}" -ge 20 ] 2>/dev/null || live_width=80
}

# start_presets PART...: starts the presets among the parts, and the checks
# of ./dev that start at once (checks-at-once.txt: they build nothing of the
# project, nor in the builds' pool), in $running; the other checks wait, in
# $waiting.
start_presets() { # part...
    waiting=""
    running=""
    at_once=" "
    [ ! -f "$CHECKS_TREE/checks-at-once.txt" ] || at_once=" $(tr '\n' ' ' <"$CHECKS_TREE/checks-at-once.txt") "
    for part in "$@"; do
        case " $PRESETS " in
        *" $part "* | *" ${part%-repeat} "*)
            start_part "$part" preset "${part%-repeat}"
            running="$running $part"
            ;;
        *)
            case "$at_once" in
            *" $part "*)
                start_part "$part" check "$part"
                running="$running $part"
                ;;
            *) waiting="$waiting $part" ;;
            esac
            ;;
        esac
    done
}

# On a fresh tree the checks of ./dev build their copies from nothing (the
# compiler cache has none of the presets' objects yet): beside the presets'
# own builds that is more than the machine has, so then they start once the
# presets are built ($fresh says so).
note_fresh_copies() {
    fresh=""
    for part in $waiting; do
        [ -d "build/dev-checks/$part" ] || fresh=yes
    done
    [ -z "$fresh" ] || [ -z "$waiting" ] ||
        echo "dev: the checks of ./dev have no copies of the project yet: they start once the presets are built"
}

# Starts the waiting checks of ./dev, unless their copies are fresh and a
# preset still builds (built, or ended without: either way its build no
# longer runs). A check that started at once is no preset: it builds nothing
# of theirs to wait for.
start_checks_when_due() {
    [ -n "$waiting" ] || return 0
    if [ -n "$fresh" ]; then
        for part in $running; do
            case "$at_once" in
            *" $part "*) continue ;;
            esac
            [ -e "build/test-$part.built" ] || [ -e "build/test-$part.result" ] || return 0
        done
    fi
    for part in $waiting; do
        start_part "$part" check "$part"
        running="$running $part"
    done
    waiting=""
}

# Prints the line of each running part that has ended; the others stay in
# $running.
report_ended() {
    still=""
    for part in $running; do
        if [ -e "build/test-$part.result" ]; then
            live_line ""
            report_part "$part"
        else
            still="$still $part"
        fi
    done
    running=$still
}

# Waits for a part to end: for its word on the events, or for 0.2 s at
# most. An interrupt meanwhile is acted on once the read has returned: bash
# cannot end a read from a trap that exits (it aborts), and a read left
# waiting longer holds the run's end, while the parts, in process groups of
# their own that Ctrl-C does not reach, go on (a build turns to its tests).
signal_seen=""
wait_for_an_end() {
    trap 'signal_seen="INT 130"' INT
    trap 'signal_seen="TERM 143"' TERM
    trap 'signal_seen="HUP 129"' HUP
    read -r -t 0.2 -u 7 _ || true
    trap_interrupts
    # shellcheck disable=SC2086 # the signal's name and status
    [ -z "$signal_seen" ] || interrupted_by $signal_seen
}

# run_parts PART...: runs the parts, presets first, a check of ./dev once
# the presets are built when its copy is new; prints each part's line as it
# ends, and, on a terminal, a live line of those still running.
run_parts() { # part...
    start_live_line
    # The parts' events: a FIFO held open here alone, gone from the folder
    # at once.
    rm -f build/test-events
    mkfifo build/test-events
    exec 7<>build/test-events
    rm -f build/test-events
    start_presets "$@"
    note_fresh_copies
    while [ -n "$running$waiting" ]; do
        start_checks_when_due
        report_ended
        [ -n "$running$waiting" ] || break
        live_line "dev: running:$running${waiting:+; waiting:$waiting} ($(($(date +%s) - run_started)) s)"
        wait_for_an_end
    done
    live_line ""
    exec 7>&-
    # shellcheck disable=SC2086 # one word a process
    wait $parts_running 2>/dev/null || true
    parts_running=""
}

# Every test of the parts, slowest first: "SECONDS PART TEST RESULT".
write_times() { # part...
    for part in "$@"; do
        part_results "$part" 2>/dev/null | awk -v part="$part" 'NF { printf "%8.2f %s %s %s\n", $2, part, $3, $1 }'
    done | sort -rn >build/test-times.txt
}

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
    echo "dev: total $(($(date +%s) - run_started)) s; every test with its time: build/test-times.txt"
    echo "dev: $passed_total passed, $failed_total failed"
    if [ -n "$failed" ]; then
        # In the order the parts were given, not the order they ended.
        failed_in=""
        for part in "$@"; do
            case "$failed " in
            *" $part "*) failed_in="$failed_in $part" ;;
            esac
        done
        echo "dev: tests FAILED in:$failed_in" >&2
        exit 1
    fi
    echo "dev: all tests passed"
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
