# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # bats' $output, helper.bash's $started; $last for the cases
# The selftest files' helpers, loaded after helper.bash: a copy of
# selftest.exe in a folder of its own, holding what the case gives it, a
# bounded run of it there, what its output says, and busy_desktop.exe's
# windows beside it.
#   WINE_SCRIPT= (the environment), bound= (seconds a run, else 60)
bound=${bound:-60}

# selftest_folder DIR FILE...: makes DIR with copies of the files.
selftest_folder() {
    local folder=$1
    shift
    mkdir -p "$folder"
    [ $# -eq 0 ] || cp "$@" "$folder/"
}

# run_selftest DIR ARG...: DIR's selftest.exe with the args in the Wine
# session, bounded by $bound (a run that hangs fails its case within $bound
# s, not the whole suite at its time-out); $last is its last line. Wine's
# own word of a process of the run that ended in the middle of a call to its
# server ("wine client error:..."), written by Wine, not the program, and
# now and then after the program's last line, is no line of selftest's.
run_selftest() {
    local folder=$1
    shift
    run_bounded "$bound" env -C "$folder" "$WINE_SCRIPT" run ./selftest.exe "$@"
    last=$(last_line)
}

# last_line: the run's last line but Wine's client errors.
last_line() {
    printf '%s\n' "$output" | grep -v '^wine client error:' | tail -n 1
}

# failed_tests: how many tests the run's output names as failed.
failed_tests() {
    printf '%s\n' "$output" | grep -c '^\[  FAILED  \] .* ([0-9]* ms)$' || :
}

# unblamed_failures: the failed tests, one a line, whose output never says
# "the desktop, not the plug-in".
unblamed_failures() {
    printf '%s\n' "$output" | awk '
        /^\[ RUN      \] / { blamed = 0 }
        /the desktop, not the plug-in/ { blamed = 1 }
        /^\[  FAILED  \] .* \([0-9]+ ms\)$/ && !blamed { print $4 }'
}

# start_busy ARG...: busy_desktop.exe ($BUSY_DESKTOP) with the args, until its
# "ready" (up to 20 s), its output in $busy_out; $busy is its process.
start_busy() {
    busy_out=$BATS_TEST_TMPDIR/busy.out
    start_background "$busy_out" ready 20 "$WINE_SCRIPT" run "$BUSY_DESKTOP" "$@"
    busy=$started
}

# assert_busy_throughout: busy_desktop still runs: its windows were there
# for the whole run.
assert_busy_throughout() {
    kill -0 "$busy" 2>/dev/null ||
        fail "$(batslib_print_kv_single_or_multi 8 output "$(cat "$busy_out")" |
            batslib_decorate "busy_desktop ended before selftest did: its windows were not there throughout")"
}
