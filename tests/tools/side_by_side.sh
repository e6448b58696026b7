# shellcheck shell=sh
# shellcheck disable=SC2154 # $work is the sourcing script's (make_work)
# Independent cases of a host test, side by side: a few at once (never as
# many as the machine has cores: the suite runs many tests at once already),
# each in a folder and on a Wine desktop of its own, its lines kept apart and
# printed in the order the cases were given. Sourced by the host's tests,
# after shell/library.sh.

side_most=4
side_count=0
side_shown=0
side_running=""

# side_by_side COMMAND...: runs COMMAND (a function of the script, say) in
# the background as a case of its own: $work is a new folder of its own, its
# failures are its own, and Wine programs it runs are on a desktop of its
# own. Waits first for a case to end while $side_most are running.
side_by_side() {
    side_count=$((side_count + 1))
    while [ "$(echo "$side_running" | wc -w)" -ge "$side_most" ]; do
        side_wait_one
    done
    mkdir "$work/case.$side_count"
    # Its end marked however it ends, even by an exit of its own.
    {
        (side_case "$side_count" "$@") </dev/null >"$work/case.$side_count.out" 2>&1
        : >"$work/case.$side_count.ended"
    } &
    side_running="$side_running $side_count"
}

# side_case N COMMAND...: the case's own run, in the background: its status
# in $work/case.N.status once it has its verdict.
side_case() {
    work=$work/case.$1
    shift
    # shellcheck disable=SC2034 # cleanup.sh's: the script's own are not the case's
    exit_actions=""
    failures=0
    WINE_TEST_DESKTOP=${WINE_TEST_DESKTOP:-host_tests}.${work##*.}
    export WINE_TEST_DESKTOP
    "$@"
    finish
    echo $? >"$work.status"
}

# side_wait_one: waits until a running case has ended, and forgets it.
side_wait_one() {
    while :; do
        side_still=""
        for side_running_case in $side_running; do
            [ -e "$work/case.$side_running_case.ended" ] || side_still="$side_still $side_running_case"
        done
        if [ "$side_still" != "$side_running" ]; then
            side_running=$side_still
            return 0
        fi
        sleep 0.1
    done
}

# side_by_side_done: waits for every case, then prints each one's lines in
# turn and counts its failures as the script's; a case that ended without
# its verdict (killed, or an error of the shell) is a failure too.
side_by_side_done() {
    while [ -n "$side_running" ]; do
        side_wait_one
    done
    while [ "$side_shown" -lt "$side_count" ]; do
        side_shown=$((side_shown + 1))
        side_out=$work/case.$side_shown.out
        cat "$side_out"
        side_failed=$(grep -c '^FAIL ' "$side_out") || :
        failures=$((failures + side_failed))
        if [ "$(cat "$work/case.$side_shown.status" 2>/dev/null)" != 0 ] && [ "$side_failed" -eq 0 ]; then
            fail "case $side_shown ended without its verdict" "$side_out"
        fi
    done
}
