# shellcheck shell=bash
# What the bats files share beyond bats-assert: a bounded run of a program,
# its output without the CRs a Windows program ends its lines with, its
# summary line, and programs in the background for the length of a case. A
# bats file sources it (for shellcheck to follow), and takes its inputs from
# the environment, which CTest sets (cmake -E env).
#   WINE_SCRIPT= PLAYER_PROGRAM= (for start_player)
# The shell library's waits and names (wait_for_log, windows_path), before
# bats-support, whose fail is the one the cases call.
# shellcheck source=shell/library.sh
. "${BASH_SOURCE[0]%/*}/../../shell/library.sh"
# Their load.bash files start a dirname process for each file they
# source, and bats sources this file again for every case: for the while
# they load, dirname is the shell's own.
# shellcheck disable=SC2317 # called by the libraries' load.bash
dirname() {
    if [[ $1 == */* ]]; then
        local parent=${1%/*}
        printf '%s\n' "${parent:-/}"
    else
        printf '.\n'
    fi
}
bats_load_library bats-support
bats_load_library bats-assert
unset -f dirname

# bats puts its own libexec folder first on PATH. A program a case starts
# gets the PATH bats was given: from that folder a nested bats (a ./dev test
# in a copy, say) runs without its launcher, and every case of it fails.
PATH=${PATH#"${BATS_LIBEXEC:-/no bats libexec}:"}

# run_bounded SECONDS COMMAND...: bats' run, COMMAND ended after SECONDS
# (TERM, then KILL 2 s later), standard input from $input (else /dev/null);
# $output and $lines without CRs. A hang fails the test, by its bound.
run_bounded() {
    local seconds=$1
    shift
    run timeout --foreground -k 2 "$seconds" "$@" <"${input:-/dev/null}"
    output=${output//$'\r'/}
    mapfile -t lines <<<"$output"
    # shellcheck disable=SC2154 # set by bats' run
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "$(batslib_print_kv_single_or_multi 8 command "$*" output "$output" |
            batslib_decorate "still running after $seconds s: ended")"
    fi
}

# dev_case STATUS TEXT SECONDS COMMAND...: COMMAND bounded (run_bounded); its
# status, and each line of TEXT a part of a line of its output.
dev_case() {
    local want=$1 text=$2 seconds=$3 line
    shift 3
    run_bounded "$seconds" "$@"
    assert_status "$want"
    while IFS= read -r line; do
        [ -z "$line" ] || assert_output --partial "$line"
    done <<<"$text"
}

# assert_status STATUS: the run exited STATUS (0: assert_success).
assert_status() {
    if [ "$1" -eq 0 ]; then assert_success; else assert_failure "$1"; fi
}

# own_desktop: the case's Wine programs on a Wine desktop of its own, for
# cases run side by side (bats --jobs, GNU parallel).
own_desktop() {
    WINE_TEST_DESKTOP=${WINE_TEST_DESKTOP:-host_tests}.$BATS_TEST_NUMBER
    export WINE_TEST_DESKTOP
}

# assert_summary PATTERN [LAST]: the output holds one line at most that
# starts with PATTERN (an extended regular expression), and it is the last
# line when the run passed (status 0): a pass is a run that reached its
# summary, never a status alone. LAST: the last line is LAST, whole, and a
# summary line.
assert_summary() {
    local pattern=$1 summaries last_line=${lines[${#lines[@]} - 1]:-}
    summaries=$(printf '%s\n' "$output" | grep -cE -- "^$pattern") || :
    if [ "$summaries" -gt 1 ]; then
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
            batslib_decorate "$summaries summary lines, where one is the most")"
    elif [ $# -ge 2 ] && [ "$last_line" != "$2" ]; then
        fail "$(batslib_print_kv_single_or_multi 8 expected "$2" 'last line' "$last_line" output "$output" |
            batslib_decorate "the last line differs")"
    elif { [ $# -ge 2 ] || [ "$status" -eq 0 ]; } && ! [[ $last_line =~ ^$pattern ]]; then
        fail "$(batslib_print_kv_single_or_multi 8 'last line' "$last_line" output "$output" |
            batslib_decorate "the last line is no summary")"
    fi
}

# run_report WHERE SECONDS COMMAND...: COMMAND bounded, standard input from
# /dev/null, its standard output sent to WHERE: file ($BATS_TEST_TMPDIR/report),
# full (/dev/full), closed, or pipe (a reader that takes one line and goes);
# $status, and $output its standard error.
run_report() {
    local where=$1 seconds=$2 err=$BATS_TEST_TMPDIR/err pipe_status
    shift 2
    status=0
    case $where in
    file) timeout --foreground -k 2 "$seconds" "$@" >"$BATS_TEST_TMPDIR/report" 2>"$err" </dev/null || status=$? ;;
    full) timeout --foreground -k 2 "$seconds" "$@" >/dev/full 2>"$err" </dev/null || status=$? ;;
    closed) timeout --foreground -k 2 "$seconds" "$@" >&- 2>"$err" </dev/null || status=$? ;;
    pipe)
        {
            pipe_status=0
            timeout --foreground -k 2 "$seconds" "$@" 2>"$err" </dev/null || pipe_status=$?
            echo "$pipe_status" >"$BATS_TEST_TMPDIR/report-status"
        } | head -n 1 >/dev/null
        status=$(cat "$BATS_TEST_TMPDIR/report-status")
        ;;
    *) fail "a report goes to file, full, closed or pipe, not \"$where\"" ;;
    esac
    output=$(tr -d '\r' <"$err")
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "$(batslib_print_kv_single_or_multi 8 command "$*" 'standard error' "$output" |
            batslib_decorate "still running after $seconds s: ended")"
    fi
}

# assert_report WHERE STATUS LOST: run_report's run exited STATUS, and said
# LOST on standard error when its report was lost (WHERE not a file), and
# not when it was written.
assert_report() {
    assert_status "$2"
    if [ "$1" = file ]; then refute_output --partial "$3"; else assert_output --partial "$3"; fi
}

# start_background LOG WORDS SECONDS COMMAND...: COMMAND in the background,
# its output in LOG (emptied first), until LOG has a line that starts with
# WORDS (log_has), for up to SECONDS; $started is its process, ended after
# the case (teardown). Fails the case if it never said WORDS. Its output
# goes nowhere near bats' own (descriptor 3), which bats would wait on.
started=""
start_background() {
    local log=$1 words=$2 seconds=$3
    shift 3
    # Emptied here, not by the redirection: that is the background child's,
    # and under load an earlier run's line was read before it came.
    : >"$log"
    "$@" </dev/null >>"$log" 2>&1 3>&- &
    started=$!
    ended_after_case "$started"
    wait_for_log "$log" "$words" $((seconds * 10)) "$started" ||
        fail "$(batslib_print_kv_single_or_multi 8 command "$*" output "$(cat "$log")" |
            batslib_decorate "no \"$words\" within $seconds s")"
}

# start_player LOG ARG...: the stand-in player ($PLAYER_PROGRAM) with the
# args in the Wine session, its log LOG (what was in it is gone), until its
# "ready" (up to 20 s); $player is its process, ended after the case.
start_player() {
    local log=$1
    shift
    # A log left by an earlier player says "ready" before this one has made
    # its windows.
    rm -f "$log"
    "$WINE_SCRIPT" run "$PLAYER_PROGRAM" --log "$log" "$@" </dev/null >/dev/null 2>&1 3>&- &
    player=$!
    ended_after_case "$player"
    wait_for_log "$log" ready 200 "$player" || fail "the stand-in player did not start within 20 s"
}

# stop_background PID...: ends each, and waits for it.
background=""
stop_background() {
    local pid
    for pid in "$@"; do
        kill "$pid" 2>/dev/null || :
        # A stopped one acts on TERM once it goes on.
        kill -CONT "$pid" 2>/dev/null || :
        wait "$pid" 2>/dev/null || :
    done
}

# ended_after_case PID: PID, started in the background by the case itself,
# ends with it.
ended_after_case() {
    background="$background $1"
}

# What start_background started in the case ends with it.
teardown() {
    # shellcheck disable=SC2086 # one word a process
    stop_background $background
}
