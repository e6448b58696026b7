#!/usr/bin/env bats
# shellcheck disable=SC2016 # each case's script, expanded by the shell that runs it
# The verdicts of the shell library (shell/), on which ./dev's and the shell
# tests' waits rest: a bounded command or a wait that runs out is a failure,
# named; a wait for a file needs it written, not only made; a wait ends
# early when what it waits for has ended; die prints a
# Windows path as it is. The same for a helper the library does not hold,
# whose slip would pass what failed: the compiler launcher
# (cmake/relative_deps.sh) keeps a failed compile's status. The cases run
# side by side, each in a folder of its own.
#   SHELL_FOLDER= (the environment: the project's shell/)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/bats/helper.bash"

teardown() {
    [ -z "${case_group:-}" ] || kill -KILL "-$case_group" 2>/dev/null || :
}

# left_in FOLDER: the processes working in FOLDER, as "PID COMMAND; ", once
# those ended with the case are gone (1 s at most).
left_in() {
    local tries=0 left pid
    while left=$(find /proc/[0-9]*/cwd -maxdepth 0 -printf '%p %l\n' 2>/dev/null |
        awk -v folder="$1/" 'index(substr($0, index($0, " ") + 1) "/", folder) == 1 { split($1, p, "/"); printf "%s ", p[3] }') &&
        [ -n "$left" ] && [ "$tries" -lt 10 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    for pid in $left; do
        printf '%s %s; ' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}

# library_case STATUS TEXT SCRIPT: SCRIPT run by sh, which has sourced the
# library, in a new folder of its own ($work there), bounded at 20 s (every
# case waits for a second or two at most): its status is STATUS, its output
# (standard output and error) holds TEXT, when given, and nothing it started
# still runs in that folder once it has ended.
library_case() {
    local want=$1 text=$2 work=$BATS_TEST_TMPDIR/case left
    mkdir "$work"
    status=0
    # In a process group of its own (timeout's), which ends with the case:
    # what a case started outlives it otherwise (a child that ignores TERM).
    # shellcheck disable=SC2016 # expanded by the case's shell
    timeout -k 2 20 sh -c 'work=$1 shell=$2; cd "$work" || exit; . "$shell/library.sh"; eval "$3"' \
        sh "$work" "$SHELL_FOLDER" "$3" >"$BATS_TEST_TMPDIR/out" 2>&1 </dev/null 3>&- &
    case_group=$!
    wait "$case_group" || status=$?
    kill -KILL "-$case_group" 2>/dev/null || :
    case_group=""
    output=$(cat "$BATS_TEST_TMPDIR/out")
    left=$(left_in "$work")
    [ -z "$left" ] || fail "left running: $left"
    if [ "$status" -eq 124 ] && [ "$want" != 124 ]; then
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" | batslib_decorate "still running after 20 s")"
    fi
    assert_status "$want"
    [ -z "$text" ] || assert_output --partial "$text"
}

@test "a Windows path is printed as it is" {
    library_case 1 'dev: Z:\tmp\new' \
        'die "Z:\tmp\new"'
}

@test "a bounded command keeps its status" {
    library_case 3 '' \
        'bounded 10 three sh -c "exit 3"'
}

@test "a bounded command that passes passes" {
    library_case 0 '' \
        'bounded 10 nothing true'
}

@test "a bounded command over its time fails, named" {
    library_case 124 'sleeper: still running after 1 s: ended' \
        'bounded 1 sleeper sleep 30'
}

@test "one that ignores TERM is killed, and still fails" {
    library_case 124 'stubborn: still running after 1 s: ended' \
        'bounded 1 stubborn sh -c "trap \"\" TERM; sleep 30"'
}

@test "a wait for a line that comes passes" {
    library_case 0 '' \
        '(sleep 0.3; echo "key up V wParam=0x56" >"$work/log") & wait_for_log "$work/log" "key up V" 50'
}

@test "a wait that runs out fails" {
    library_case 1 '' \
        ': >"$work/log"; wait_for_log "$work/log" ready 5'
}

@test "a wait matches whole words" {
    library_case 1 '' \
        'echo "key up Volume" >"$work/log"; wait_for_log "$work/log" "key up V" 5'
}

@test "a wait for an ended process fails at once" {
    library_case 1 '' \
        ': >"$work/log"; sh -c "exit 0" & wait_for_log "$work/log" ready 600 $!'
}

@test "a line written just before its writer ended is found" {
    library_case 0 '' \
        'sh -c "echo ready >\"$work/log\"" & pid=$!; wait "$pid"; wait_for_log "$work/log" ready 600 "$pid"'
}

@test "a wait for a file that is written passes" {
    library_case 0 '' \
        '(sleep 0.3; echo 0 >"$work/status") & wait_for_file "$work/status" 50'
}

@test "a wait for a file left empty fails" {
    library_case 1 '' \
        ': >"$work/status"; wait_for_file "$work/status" 5'
}

@test "a wait for a process that goes on fails" {
    library_case 1 '' \
        'sleep 30 & pid=$!; at_exit "kill $pid"; wait_gone "$pid" 5'
}

@test "a wait for a process that ends passes" {
    library_case 0 '' \
        'sleep 0.3 & wait_gone $! 50'
}

@test "the compiler launcher keeps the status of a failed compile" {
    library_case 3 '' \
        'sh "$shell/../cmake/relative_deps.sh" "$work" . sh -c "exit 3"'
}

@test "a player is ready by its own word, not by what an earlier one left in its log" {
    library_case 0 '' \
        'printf "%s\n" "#!/bin/sh" "sleep 1; touch \"\$0.started\"; echo ready >\"\$4\"; exec sleep 30" >"$work/wine"; chmod +x "$work/wine"; echo ready >"$work/log"; start_player "$work/wine" x.exe "$work/log" && [ -e "$work/wine.started" ]'
}
