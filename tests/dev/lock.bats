#!/usr/bin/env bats
# One ./dev in a folder at a time: a second one, started while the first
# works, names it and how to end it, and stops with status 3; so does one
# that finds the lock held by a process that is not a ./dev, naming that
# process. Once the holder has gone, the next ./dev starts at once. The
# cases share the copy's lock: they run one after another.
#   COPY= (the environment: a copy of the project, run.sh's)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

# A first ./dev that works for a while, for the first two cases: a demo
# whose host waits. In a session of its own, so that it and all it started
# can be ended together.
setup_file() {
    local log=$COPY/build/win32/demo/player.log
    printf 'key 37\nwait 60000\n' >"$BATS_FILE_TMPDIR/hung.script"
    rm -f "$log"
    # The ./dev is a child of that session's shell, which keeps its status
    # for the case that ends it (the cases are not its parent).
    # shellcheck disable=SC2016 # expanded by the shell it starts
    setsid sh -c 'cd "$1" || exit; DEMO_SCRIPT="$2" DEMO_SECONDS=300 ./dev demo & echo $! >"$3.pid"
        status=0; wait $! || status=$?; echo "$status" >"$3.status"' \
        sh "$COPY" "$BATS_FILE_TMPDIR/hung.script" "$BATS_FILE_TMPDIR/run" \
        </dev/null >"$BATS_FILE_TMPDIR/first" 2>&1 3>&- &
    session=$!
    export session
    wait_for_file "$BATS_FILE_TMPDIR/run.pid" 50 || fail "the first ./dev did not start within 5 s"
    first=$(cat "$BATS_FILE_TMPDIR/run.pid")
    export first
    wait_for_log "$log" 'key up X' 3000 "$first" ||
        fail "$(batslib_decorate "the first ./dev demo never got going" <"$BATS_FILE_TMPDIR/first")"
}

teardown_file() {
    kill -KILL "-$session" 2>/dev/null || :
}

setup() {
    # The cases' ./dev runs in the copy.
    cd "$COPY" || return 1
}

# take_lock: a process that is no ./dev, its descriptor on the copy's lock,
# holds it ($holder, ended after the case); fails the case if it never did.
take_lock() {
    local tries=0
    (
        exec 9>>"$COPY/build/dev.lock"
        flock -w 20 9 && exec sleep 60
    ) </dev/null >/dev/null 2>&1 3>&- &
    holder=$!
    ended_after_case "$holder"
    while flock -n "$COPY/build/dev.lock" true || [ "$(command_of "$holder")" != "sleep 60" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 200 ] || fail "the lock was never taken by a process of this case: $(command_of "$holder")"
        sleep 0.1
    done
}

@test "a second ./dev while one works names it and how to end it" {
    run_bounded 30 ./dev demo
    assert_status 3
    assert_output --partial "another ./dev is working in this folder: ./dev demo"
    assert_output --partial "kill -INT $first"
}

# The advice, as written: INT to that process alone (started in the
# background of a script, it was given INT ignored) ends it within seconds,
# says so, and lets go of the folder.
@test "kill -INT as advised ends the first ./dev: status 130, \"interrupted (INT)\", the folder free" {
    local advice
    kill -INT "$first"
    wait_gone "$first" 150 ||
        fail "$(batslib_decorate "kill -INT $first: ./dev still running 15 s later" <"$BATS_FILE_TMPDIR/first")"
    wait_gone "$session" 50 || fail "the first ./dev's shell did not end with it"
    advice=$(cat "$BATS_FILE_TMPDIR/run.status")
    run cat "$BATS_FILE_TMPDIR/first"
    [ "$advice" -eq 130 ] || fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
        batslib_decorate "kill -INT $first: status $advice, expected 130")"
    assert_output --partial "dev: demo: interrupted (INT)"
    flock -n "$COPY/build/dev.lock" true || fail "the folder's lock is still held after kill -INT $first"
}

@test "a ./dev while something else holds the lock names that process alone" {
    take_lock
    run_bounded 30 ./dev demo
    assert_status 3
    assert_output --partial "build/dev.lock is held, but not by a ./dev: the last ./dev has ended"
    assert_output --partial "the processes holding it: $holder (sleep 60)"
    # That process alone: not the refusing ./dev, nor what it runs to look.
    named=$(printf '%s\n' "$output" | sed -n '/the processes holding it:/,/^dev: end them/p')
    [ "$named" = "dev: the processes holding it: $holder (sleep 60)
dev: end them (kill PID), then run ./dev again" ] ||
        fail "$(batslib_print_kv_single_or_multi 8 named "$named" | batslib_decorate "it names other processes too")"
}

@test "once the holder has gone, the next ./dev starts at once: its usage" {
    take_lock
    stop_background "$holder"
    run_bounded 10 ./dev release --no-such-option
    assert_status 2
    assert_output --partial "dev: usage:"
}
