# shellcheck shell=sh
# The selftest checks' shell helpers, sourced after shell/library.sh: a
# copy of selftest.exe in a folder of its own, holding what the case gives
# it, and a bounded run of it there.
#   selftest_folder DIR FILE...       makes DIR with copies of the files
#   run_selftest WINE DIR OUT ARG...  runs DIR's selftest.exe with the args in
#                                     the Wine session, its output in OUT; sets
#                                     $status and returns it (124: still
#                                     running at $bound s)
#   failed_tests FILE, unblamed_failures FILE
#                                     the tests it failed, and those of them
#                                     that do not blame the desktop
#   last_line FILE                    the file's last line, without a CR
#                                     (and but for Wine's own client errors)
bound=${bound:-60}

selftest_folder() {
    mkdir -p "$1"
    folder=$1
    shift
    for file in "$@"; do
        cp "$file" "$folder/"
    done
}

# A run that hangs fails its case within $bound s instead of holding the
# whole suite to its time-out.
run_selftest() {
    run_wine=$1
    folder=$2
    out=$3
    shift 3
    status=0
    (cd "$folder" && bounded "$bound" "selftest in $folder" "$run_wine" run ./selftest.exe "$@") </dev/null >"$out" 2>&1 ||
        status=$?
    return "$status"
}

# Wine's own word of a process of the run that ended in the middle of a call
# to its server ("wine client error:..."), written by Wine, not the program,
# and now and then after the program's last line, is no line of selftest's.
last_line() {
    tr -d '\r' <"$1" | grep -v '^wine client error:' | tail -n 1
}

# failed_tests FILE: how many tests selftest's output names as failed.
failed_tests() {
    tr -d '\r' <"$1" | grep -c '^\[  FAILED  \] .* ([0-9]* ms)$'
}

# unblamed_failures FILE: the failed tests, one a line, whose output never
# says "the desktop, not the plug-in".
unblamed_failures() {
    tr -d '\r' <"$1" | awk '
        /^\[ RUN      \] / { blamed = 0 }
        /the desktop, not the plug-in/ { blamed = 1 }
        /^\[  FAILED  \] .* \([0-9]+ ms\)$/ && !blamed { print $4 }'
}

# start_busy WINE BUSY_EXE OUT ARG...: busy_desktop.exe with the args, in the
# background, until its "ready" (up to 20 s); sets $busy, ended with the
# script. Fails, with a word, if it never got ready.
start_busy() {
    busy_wine=$1
    busy_exe=$2
    busy_out=$3
    shift 3
    # Emptied here, not by the redirection: that is the background child's,
    # and under load an earlier run's "ready" was read before it came.
    : >"$busy_out"
    "$busy_wine" run "$busy_exe" "$@" </dev/null >>"$busy_out" 2>&1 &
    busy=$!
    # shellcheck disable=SC2016 # expanded when the script ends
    at_exit 'kill "$busy"'
    if ! wait_for_log "$busy_out" ready 200 "$busy"; then
        echo "busy_desktop did not get ready within 20 s:" >&2
        cat "$busy_out" >&2
        return 1
    fi
}

# stop_busy: ends the busy desktop started last, and waits for it.
stop_busy() {
    kill "$busy" 2>/dev/null || true
    wait "$busy" 2>/dev/null || true
}
