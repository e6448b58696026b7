# shellcheck shell=bash disable=SC2154 # sourced by commands/test.sh
# How ./dev test decides: a part passed when it ended with status 0 and
# CTest reported at least one test, every one of them passed; its results
# are read from CTest's JUnit file, build/test-PART.xml. The summary comes
# last: the total, the tests passed and failed over every part, then "all
# tests passed", or the parts that failed and status 1. .ci/run reads that
# summary beside the status.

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
        # A check of ./dev says which of its cases failed (bats' "not ok"
        # lines) and how its run ended (run.sh's FAIL lines).
        grep -E '^(not ok |FAIL )' "$log" | sed 's/^/        /' >&2 || true
    else
        # Not a test that failed, but a part that never reported: a build
        # that failed, a runner cut off.
        failed_total=$((failed_total + 1))
        tail -n 20 "$log" | sed "s/^/    $1 | /" >&2
    fi
}

# Every test of the parts, slowest first: "SECONDS PART TEST RESULT".
write_times() { # part...
    for part in "$@"; do
        part_results "$part" 2>/dev/null | awk -v part="$part" 'NF { printf "%8.2f %s %s %s\n", $2, part, $3, $1 }'
    done | sort -rn >build/test-times.txt
}

# say_summary PART...: the run's last lines, and its end: status 1 when a
# part failed, the parts named in the order given, not the order they ended.
say_summary() { # part...
    echo "dev: total $(($(date +%s) - run_started)) s; every test with its time: build/test-times.txt"
    echo "dev: $passed_total passed, $failed_total failed"
    if [ -n "$failed" ]; then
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
