# Usage: ./dev test                  every test suite: native, native with sanitizers, Win32 built by gcc and by clang; then ./dev itself
# Usage: ./dev test --repeat N       the Win32 suite N times, each on a new Wine prefix, on a machine kept busy
# Packages: build win32 load release
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev, after shell/common.sh
# Sourced by ./dev.

# Whatever ends the run, no Wine session of a test run outlives it: an
# interrupted ctest leaves its session's owner gone, and stop then ends it.
for preset in win32 win32-clang; do
    at_exit "[ ! -x build/$preset/wine/wine ] || build/$preset/wine/wine stop"
done

# The Win32 suite again and again, each time on a prefix made from nothing,
# with every core kept busy: what a fresh CI machine under load meets.
repeat_tests() { # runs
    runs=$1
    build win32
    stress-ng --cpu "$(nproc)" --timeout 0 --quiet >/dev/null 2>&1 &
    load=$!
    at_exit 'kill "$load"'
    failures=0
    slowest=0
    run=1
    while [ "$run" -le "$runs" ]; do
        rm -rf build/win32/wine
        cmake --preset win32 >/dev/null
        started=$(date +%s)
        if ctest --preset win32 >"build/repeat-$run.log" 2>&1; then
            result=passed
        else
            result=FAILED
            failures=$((failures + 1))
        fi
        seconds=$(($(date +%s) - started))
        [ "$seconds" -le "$slowest" ] || slowest=$seconds
        echo "dev: run $run of $runs: $result in $seconds s (build/repeat-$run.log)"
        run=$((run + 1))
    done
    kill "$load" 2>/dev/null || true
    echo "dev: $runs runs on new prefixes under load: $failures failed; the slowest took $slowest s"
    [ "$failures" -eq 0 ]
}

run_tests() {
    failed=""
    for preset in native native-asan win32 win32-clang; do
        echo "dev: preset $preset"
        { build "$preset" && ctest --preset "$preset"; } || failed="$failed $preset"
    done
    # ./dev itself, in a copy of this tree in a folder with spaces and
    # non-ASCII letters: interrupts, odd paths, honest release names.
    echo "dev: ./dev itself"
    bounded 900 "dev: test: the checks of ./dev" sh tests/dev/run.sh || failed="$failed dev"
    if [ -n "$failed" ]; then
        echo "dev: tests FAILED in:$failed" >&2
        exit 1
    fi
    echo "dev: all tests passed"
}

case "$#:${1:-}" in
0:) run_tests ;;
2:--repeat)
    [ "$2" -gt 0 ] 2>/dev/null || bad_usage
    repeat_tests "$2"
    ;;
*) bad_usage ;;
esac
