#!/bin/sh
# ./dev test's own verdict: in a copy holding a planted failing test (a
# GoogleTest program, built natively and for Win32 and run under Wine) and a
# planted failing check of ./dev, it exits 1, naming each part that failed
# and what failed in it, each part's line before the summary, the summary
# last; with the plants gone, the same parts pass and it exits 0. The clean
# run is on a terminal, where a live line says what still runs. Only the
# plants and one real test of each preset run (--tests), so it costs the
# copy's builds and little more.
#   verdict.sh COPY
set -u
# shellcheck source=shell/report.sh
. "$(dirname "$0")/../../shell/report.sh"
# shellcheck source=shell/cleanup.sh
. "$(dirname "$0")/../../shell/cleanup.sh"
# shellcheck source=shell/waits.sh
. "$(dirname "$0")/../../shell/waits.sh"
copy=$1
make_work

# shellcheck disable=SC2016 # lines of the planted script
plant() {
    printf '%s\n' '#include <gtest/gtest.h>' '' \
        'TEST(Planted, Fails) { EXPECT_EQ(1, 2) << "a planted failure"; }' >"$copy/tests/planted_test.cpp"
    printf '%s\n' '' 'add_test_program(planted_failure 60 planted_test.cpp)' >>"$copy/tests/CMakeLists.txt"
    printf '%s\n' '#!/bin/sh' '. "$(dirname "$0")/../../shell/report.sh"' 'ok "a planted pass"' \
        'fail "a planted failure"' 'finish' >"$copy/tests/dev/planted.sh"
    printf '%s\n' '' 'add_dev_check(dev_planted 120 FROM_TEMPLATE planted)' >>"$copy/tests/dev/CMakeLists.txt"
}

# run_test NAME EXPECTED_STATUS ARGUMENT...: ./dev test in the copy, bounded;
# its output in $work/out.
run_test() { # name status argument...
    name=$1 expected=$2
    shift 2
    got=0
    (cd "$copy" && bounded 600 "$name" ./dev test "$@") >"$work/out" 2>&1 </dev/null || got=$?
    if [ "$got" -ne "$expected" ]; then
        fail_lines=30 fail "$name: ./dev test exited $got, expected $expected" "$work/out"
        return 1
    fi
    ok "$name: ./dev test exited $got"
}

# has NAME TEXT...: each TEXT is a line of the output's, whole.
has() { # name text...
    name=$1
    shift
    for text in "$@"; do
        if grep -qxF -- "$text" "$work/out"; then
            ok "$name: \"$text\""
        else
            fail_lines=30 fail "$name: no line \"$text\"" "$work/out"
        fi
    done
}

# in_order NAME: each part's line comes before the summary, which ends the
# output; LAST is the last line.
in_order() { # name last
    total=$(grep -n '^dev: total ' "$work/out" | cut -d: -f1)
    last_part=$(grep -n '^dev: \(native\|win32\|dev_planted\): ' "$work/out" | tail -n 1 | cut -d: -f1)
    if [ -z "$total" ] || [ -z "$last_part" ] || [ "$last_part" -gt "$total" ]; then
        fail "$1: the parts' lines do not all come before the summary" "$work/out"
    elif [ "$(tail -n 1 "$work/out")" != "$2" ]; then
        fail "$1: the summary is not last" "$work/out"
    else
        ok "$1: each part's line before the summary, \"$2\" last"
    fi
}

(cd "$copy" && git checkout -q -- tests && git clean -qfd -- tests) || fail "cannot clean the copy's tests/"
plant
if run_test "planted failures" 1 --tests '^(planted_failure|host_script_tests)$' native win32 dev_planted; then
    has "planted failures" "dev: tests FAILED in: native win32 dev_planted" "        FAIL  a planted failure"
    if [ "$(grep -c '^    planted_failure (fail, [0-9.]* s)$' "$work/out")" -eq 2 ]; then
        ok "planted failures: planted_failure named, with its time, in native and win32"
    else
        fail "planted failures: planted_failure is not named twice, with its time" "$work/out"
    fi
    for part in native win32 dev_planted; do
        if grep -q "^dev: $part: FAILED after [0-9]* s (status [1-9][0-9]*; build/test-$part.log):$" "$work/out"; then
            ok "planted failures: $part named FAILED"
        else
            fail "planted failures: $part is not named FAILED" "$work/out"
        fi
    done
    # One failure in each part, the passed tests still counted.
    if grep -q '^dev: [1-9][0-9]* passed, 3 failed$' "$work/out"; then
        ok "planted failures: $(grep '^dev: [0-9]* passed, ' "$work/out")"
    else
        fail "planted failures: not \"N passed, 3 failed\"" "$work/out"
    fi
    in_order "planted failures" "dev: tests FAILED in: native win32 dev_planted"
fi

# Clean again; on a terminal (script gives it one) for the live line.
(cd "$copy" && git checkout -q -- tests && git clean -qfd -- tests) || fail "cannot clean the copy's tests/"
# A part that is not there is refused, before anything is built.
if run_test "a part that is not there" 2 dev_planted; then
    has "a part that is not there" "dev: usage:"
fi
got=0
(cd "$copy" && TERM=dumb bounded 600 "a clean copy" script -qefc "./dev test --tests '^host_script_tests\$' native win32" \
    "$work/typescript") >/dev/null 2>&1 </dev/null || got=$?
tr -d '\r' <"$work/typescript" | sed 's/\x1b\[K//g' >"$work/screen"
# What a reader of the terminal sees: each line as the live line last left it.
sed 's/\r$//' "$work/typescript" | awk -F'\r' '{ print $NF }' | sed 's/\x1b\[K//g' | grep -v '^Script \(started\|done\)\|^$' >"$work/out"
if [ "$got" -ne 0 ]; then
    fail_lines=30 fail "a clean copy: ./dev test exited $got, expected 0" "$work/out"
else
    ok "a clean copy: ./dev test exited 0"
    if grep -q '^dev: [1-9][0-9]* passed, 0 failed$' "$work/out"; then
        ok "a clean copy: $(grep '^dev: [0-9]* passed, ' "$work/out")"
    else
        fail "a clean copy: not \"N passed, 0 failed\"" "$work/out"
    fi
    in_order "a clean copy" "dev: all tests passed"
    if grep -q 'dev: running: native win32' "$work/screen"; then
        ok "a clean copy: on a terminal, a live line of what runs"
    else
        fail "a clean copy: no live line on a terminal" "$work/screen"
    fi
fi
finish
