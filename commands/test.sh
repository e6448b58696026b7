# Usage: ./dev test                  every test suite side by side: native, native with sanitizers, Win32 built by gcc and by clang, and ./dev itself
# Usage: ./dev test --repeat N       both Win32 suites N times, each on new Wine prefixes booted from nothing, on a machine kept busy
# Packages: build win32 load release
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev, after shell/common.sh
# Sourced by ./dev.
#
# Each suite is a job of its own, run side by side with the others, its
# output in build/test-JOB.log; each Win32 build tree has a Wine session of
# its own, and inside it CTest runs the tests side by side too, each on a
# Wine desktop of its own. The last lines say each job's time and slowest
# tests, the total, and the tests passed and failed over all the jobs.

PRESETS="native native-asan win32 win32-clang"
# The most one job may take, building included, before it is ended.
JOB_SECONDS=900

# Whatever ends the run, no Wine session of a test run outlives it: an
# interrupted ctest leaves its session's owner gone, and stop then ends it.
stop_sessions_at_exit() {
    for preset in win32 win32-clang; do
        at_exit "[ ! -x build/$preset/wine/wine ] || build/$preset/wine/wine stop"
    done
}

# Every process below PID, PID first.
process_tree() { # pid
    echo "$1"
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        process_tree "$child"
    done
}

# Ends the jobs still running, with everything they started, and waits for
# them: a job ends its Wine sessions on its way out.
jobs_running=""
end_jobs() {
    for job in $jobs_running; do
        # shellcheck disable=SC2046 # one word a process
        kill $(process_tree "$job") 2>/dev/null || true
    done
    # shellcheck disable=SC2086 # one word a process
    wait $jobs_running 2>/dev/null || true
}

# The job of one preset: configure, build, then its CTest tests side by side.
# A Win32 tree's Wine sessions start while it builds (on a new tree, that is
# its prefix's boot); they are the job's, and end with it.
preset_job() { # preset
    job_started=$(date +%s)
    wine=build/$1/wine/wine
    starting=""
    # A tree's Wine sessions start at once, beside its configure step and
    # build, when its wrapper is newer than what it is made from: the
    # configure step then leaves it as it is (it rewrites a changed wrapper in
    # place, which a running one must not meet). Otherwise, once configured.
    if [ ! "$wine" -nt cmake/wine.in ] || [ ! "$wine" -nt cmake/wine.cmake ]; then
        configure "$1" || return 1
        [ ! -x "$wine" ] || touch "$wine"
    fi
    if [ -x "$wine" ]; then
        at_exit "\"$wine\" stop"
        "$wine" start --tests &
        starting=$!
    fi
    build "$1" || return 1
    echo "dev: test: built after $(($(date +%s) - job_started)) s"
    : >"build/test-$1.built"
    if [ -n "$starting" ]; then
        if ! wait "$starting"; then
            echo "dev: test: $1: its Wine sessions did not start" >&2
            return 1
        fi
        echo "dev: test: sessions up after $(($(date +%s) - job_started)) s"
    fi
    ctest --preset "$1" --parallel "$(nproc)"
}

# The checks of ./dev itself, each in a copy of this tree of its own in a
# folder with spaces and non-ASCII letters (kept under build/dev-checks/, so
# that its builds and Wine prefix are brought up to date, not made anew):
# odd paths, release names, the folder's lock, and the interrupts, dealt out to
# INTERRUPT_SHARDS copies side by side.
INTERRUPT_SHARDS=4
DEV_JOBS="dev-any-folder dev-release-names dev-lock"
shard=0
while [ "$shard" -lt "$INTERRUPT_SHARDS" ]; do
    DEV_JOBS="$DEV_JOBS dev-interrupts-$shard"
    shard=$((shard + 1))
done

dev_job() { # job
    case "$1" in
    dev-any-folder) check=any_folder ;;
    dev-release-names) check=release_names ;;
    dev-lock) check=lock ;;
    dev-interrupts-*) check=interrupts:${1#dev-interrupts-}/$INTERRUPT_SHARDS ;;
    esac
    # A copy's new Wine prefix is copied from this tree's template, not
    # booted: but for the any-folder check's, which boots in its odd path.
    if [ "$1" != dev-any-folder ]; then
        WINE_TEMPLATE=$PWD/build/wine-template
        export WINE_TEMPLATE
    fi
    sh tests/dev/run.sh --keep "build/dev-checks/$1" . "$check"
}

# start_job NAME FUNCTION [ARGUMENT...]: runs a job's function of this file
# in the background, in a shell of its own, bounded, its output in
# build/test-NAME.log; build/test-NAME.result gets its status and seconds
# once it has ended.
start_job() { # name function argument...
    job_name=$1
    shift
    rm -f "build/test-$job_name.result"
    (
        started=$(date +%s)
        job_status=0
        # In a process group of its own, so that a job over its time is
        # ended whole, with every program it started.
        # shellcheck disable=SC2016 # expanded by the job's own shell
        timeout -k 2 "$JOB_SECONDS" \
            bash -c '. shell/common.sh && . commands/test.sh --job && "$@"' dev-test-job "$@" \
            >"build/test-$job_name.log" 2>&1 </dev/null || job_status=$?
        if [ "$job_status" -eq 124 ] || [ "$job_status" -eq 137 ]; then
            echo "dev: test: $job_name: still running after $JOB_SECONDS s: ended" >>"build/test-$job_name.log"
        fi
        echo "$job_status $(($(date +%s) - started))" >"build/test-$job_name.result"
    ) &
    jobs_running="$jobs_running $!"
}

# The tests of a CTest log, one a line: "SECONDS NAME RESULT", RESULT
# Passed or what CTest said instead (Failed, Timeout, Not Run, ...).
ctest_results() { # log
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        result = $0
        sub(/^[^#]*#[0-9]+: [^ ]+ [.*]*/, "", result)
        sub(/ +[0-9.]+ sec$/, "", result)
        gsub(/  +/, " ", result)
        sub(/^ +/, "", result)
        print $(NF - 1), $4, result
    }' "$1"
}

# "NAME N.N s, ..." for the three slowest tests of a CTest log.
slowest_tests() { # log
    ctest_results "$1" | sort -rn | head -n 3 | awk '{ printf "%s%s %s s", (NR > 1 ? ", " : ""), $2, $1 }'
}

# "PASSED FAILED" of a job's log: CTest's tests, or the ok and FAIL lines of
# the checks of ./dev.
job_counts() { # name log
    if [ "${1#dev-}" != "$1" ]; then
        printf '%s %s\n' "$(grep -c '^ok ' "$2")" "$(grep -c '^FAIL ' "$2")"
    else
        ctest_results "$2" | awk '$3 == "Passed" { p++ } $3 != "Passed" { f++ } END { printf "%d %d\n", p, f }'
    fi
}

# Whether a job ended well: status 0, and its runner reached its summary.
job_passed() { # name log result
    [ "${3%% *}" = 0 ] || return 1
    if [ "${1#dev-}" != "$1" ]; then
        grep -q '^ok ' "$2" && ! grep -q '^FAIL ' "$2"
    else
        grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$2"
    fi
}

# Waits for the jobs, then says for each its result, time and slowest
# tests, and for a failed one what failed; fails if any did.
report_jobs() { # name...
    # shellcheck disable=SC2086 # one word a process
    wait $jobs_running || true
    jobs_running=""
    failed=""
    passed_total=0
    failed_total=0
    for name in "$@"; do
        log="build/test-$name.log"
        result=$(cat "build/test-$name.result" 2>/dev/null || echo "? ?")
        counts=$(job_counts "$name" "$log")
        passed_total=$((passed_total + ${counts% *}))
        failed_total=$((failed_total + ${counts#* }))
        if [ "${name#dev-}" != "$name" ]; then
            detail="${counts% *} checks"
        else
            detail="slowest: $(slowest_tests "$log")"
            phases=$(sed -n 's/^dev: test: \(built\|sessions up\) after \([0-9]*\) s$/\1 after \2 s/p' "$log" |
                paste -sd, - | sed 's/,/, /g')
            [ -z "$phases" ] || detail="$phases; $detail"
        fi
        if job_passed "$name" "$log" "$result"; then
            echo "dev: $name: passed in ${result#* } s; $detail"
            continue
        fi
        failed="$failed $name"
        echo "dev: $name: FAILED after ${result#* } s (status ${result%% *}; build/test-$name.log):" >&2
        what_failed=$(ctest_results "$log" | awk '$3 != "Passed" { $1 = ""; sub(/^ /, ""); sub(/ /, " ("); print $0 ")" }'
            grep '^FAIL ' "$log" || true)
        if [ -n "$what_failed" ]; then
            printf '%s\n' "$what_failed" | sed "s/^/    $name: /" >&2
        else
            tail -n 20 "$log" | sed "s/^/    $name | /" >&2
        fi
        # Not a test that failed, but one that never reported: a build that
        # failed, a runner cut off.
        [ "${counts#* }" -gt 0 ] || failed_total=$((failed_total + 1))
    done
}

run_tests() {
    started=$(date +%s)
    stop_sessions_at_exit
    at_exit end_jobs
    mkdir -p build
    # On a fresh tree the checks of ./dev build their copies from nothing:
    # beside the presets' own builds that is more than the machine has, so
    # then they start once the presets are built.
    fresh=""
    for job in $DEV_JOBS; do
        [ -d "build/dev-checks/$job" ] || fresh=yes
    done
    echo "dev: testing $PRESETS and ./dev itself side by side; the logs are build/test-*.log"
    for preset in $PRESETS; do
        rm -f "build/test-$preset.built"
        start_job "$preset" preset_job "$preset"
    done
    if [ -n "$fresh" ]; then
        echo "dev: the checks of ./dev have no copies of the project yet: they are made once the presets are built"
        for preset in $PRESETS; do
            # Built, or ended without: either way its build no longer runs.
            until [ -e "build/test-$preset.built" ] || [ -e "build/test-$preset.result" ]; do
                sleep 0.5
            done
        done
    fi
    for job in $DEV_JOBS; do
        start_job "$job" dev_job "$job"
    done
    # shellcheck disable=SC2086 # one word a job
    report_jobs $PRESETS $DEV_JOBS
    echo "dev: total $(($(date +%s) - started)) s"
    echo "dev: $passed_total passed, $failed_total failed"
    if [ -n "$failed" ]; then
        echo "dev: tests FAILED in:$failed" >&2
        exit 1
    fi
    echo "dev: all tests passed"
}

# Both Win32 suites again and again, side by side, each time on prefixes
# booted from nothing, with every core kept busy: what a fresh CI machine
# under load meets.
repeat_tests() { # runs
    runs=$1
    stop_sessions_at_exit
    at_exit end_jobs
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
    slowest=0
    run=1
    while [ "$run" -le "$runs" ]; do
        started=$(date +%s)
        for preset in win32 win32-clang; do
            rm -rf "build/$preset/wine"
            configure "$preset"
            start_job "$preset-repeat" preset_job "$preset"
        done
        report_jobs win32-repeat win32-clang-repeat >"build/repeat-$run.log" 2>&1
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
        seconds=$(($(date +%s) - started))
        [ "$seconds" -le "$slowest" ] || slowest=$seconds
        echo "dev: run $run of $runs: $run_result in $seconds s (build/repeat-$run-*.log)"
        run=$((run + 1))
    done
    kill "$load" 2>/dev/null || true
    echo "dev: $runs runs on new prefixes under load: $runs_failed failed; the slowest took $slowest s"
    [ "$runs_failed" -eq 0 ]
}

case "$#:${1:-}" in
0:) run_tests ;;
1:--job) ;; # only the functions, for a job's own shell
2:--repeat)
    [ "$2" -gt 0 ] 2>/dev/null || bad_usage
    repeat_tests "$2"
    ;;
*) bad_usage ;;
esac
