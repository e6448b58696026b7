#!/usr/bin/env bats
# The build tree's Wine sessions belong to the process that started them
# (here, ctest or ./dev): a process outside it can neither start another, nor
# run in one, nor stop them, and is told who holds them.
#   WINE_SCRIPT= PLAYER_PROGRAM= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/bats/helper.bash"

# The run's last test session (0 when it has one; a run of fewer tests has
# WINE_SESSIONS of them): an outsider may not run
# in any of them. A program of this run's, which no outsider's stop may end,
# runs through every case; an outsider, a new session whose parent is not
# this test nor ctest, has tried each thing once.
setup_file() {
    local count
    work=$BATS_FILE_TMPDIR
    count=$(cat "$(dirname "$WINE_SCRIPT")/test-sessions")
    [ -z "${WINE_SESSIONS:-}" ] || [ "$WINE_SESSIONS" -ge "$count" ] || count=$WINE_SESSIONS
    last=$((count - 1))
    export last
    start_player "$work/player.log"
    export player
    # It is outside only once setsid, its first parent, has exited: until
    # then its parents lead up to this test, and so to the sessions' holder.
    # shellcheck disable=SC2016 # expanded by the outsider
    setsid -f sh -c '
        tries=0
        while [ "$(cat "/proc/$(cut -d " " -f 4 /proc/$$/stat)/comm")" = setsid ] && [ "$tries" -lt 200 ]; do
            tries=$((tries + 1))
            sleep 0.05
        done
        "$0" start >"$1/start.out" 2>&1; echo $? >"$1/start.status"
        "$0" start --tests >"$1/start-tests.out" 2>&1; echo $? >"$1/start-tests.status"
        "$0" run cmd /c echo inside >"$1/run.out" 2>&1; echo $? >"$1/run.status"
        WINE_SESSION=$2 "$0" run cmd /c echo inside >"$1/run-in-last.out" 2>&1; echo $? >"$1/run-in-last.status"
        "$0" stop >"$1/stop.out" 2>&1; echo $? >"$1/stop.status"
    ' "$WINE_SCRIPT" "$work" "$last" </dev/null >/dev/null 2>&1 3>&-
    wait_for_file "$work/stop.status" 300 || fail "the outsider did not finish"
}

teardown_file() {
    stop_background "$player"
}

# refused_outsider WHAT: the outsider's WHAT exited 3, saying who holds the
# session and how to end it.
refused_outsider() {
    status=$(cat "$BATS_FILE_TMPDIR/$1.status") output=$(cat "$BATS_FILE_TMPDIR/$1.out")
    assert_failure 3
    assert_output --partial "is held by process"
    assert_output --partial "stop --force"
}

@test "an outsider's start is refused, naming who holds the sessions" {
    refused_outsider start
}

@test "an outsider's start --tests is refused, naming who holds the sessions" {
    refused_outsider start-tests
}

@test "an outsider's run is refused, naming who holds the sessions" {
    refused_outsider run
}

@test "an outsider's run in the last test session is refused, naming who holds it" {
    refused_outsider run-in-last
}

@test "an outsider's stop is refused, naming who holds the sessions" {
    refused_outsider stop
}

# A session is named by its number, and must have been started.
@test "WINE_SESSION that is no session's number is refused: x, 64, -1" {
    local session
    for session in x 64 -1; do
        run env WINE_SESSION="$session" "$WINE_SCRIPT" run cmd /c echo inside
        assert_failure 2
        assert_output --partial "a session is a number from 0 to 63, not \"$session\""
    done
}

@test "a session not started is refused" {
    run env WINE_SESSION=63 "$WINE_SCRIPT" run cmd /c echo inside
    assert_failure 3
    assert_output --partial "no session 63 is running"
}

# With WINE_SESSION=ctest, the session is the one CTest names in the test's
# one resource group, as CTest writes it; anything else is refused, and so
# is a test run by a CTest given no resource file, which would name none.
@test "the session CTest names is taken, and every other form refused" {
    local name variables expected says variable
    local -a given
    while IFS='|' read -r name variables expected says; do
        given=()
        for variable in $variables; do
            given+=("CTEST_RESOURCE_GROUP_$variable")
        done
        run env -u CTEST_RESOURCE_GROUP_COUNT -u CTEST_RESOURCE_GROUP_0 -u CTEST_RESOURCE_GROUP_0_SESSION \
            -u CTEST_RESOURCE_GROUP_0_SHARED_SESSION WINE_SESSION=ctest "${given[@]}" \
            "$WINE_SCRIPT" run cmd /c echo inside
        output=${output//$'\r'/}
        [ "$status" -eq "$expected" ] && [[ $output == *"$says"* ]] ||
            fail "CTest's session, $name: exit status $status, expected $expected and \"$says\": $output"
    done <<EOF_CTEST_CASES
run without the resource file||2|CTest gave none
given a session not started|COUNT=1 0=session 0_SESSION=id:63,slots:1|3|no session 63 is running
given a shared session not started|COUNT=1 0=shared_session 0_SHARED_SESSION=id:63,slots:64|3|no session 63 is running
given the last session|COUNT=1 0=session 0_SESSION=id:$last,slots:1|0|inside
given a session that is no number|COUNT=1 0=session 0_SESSION=id:x,slots:1|2|no session of
given a session out of range|COUNT=1 0=session 0_SESSION=id:64,slots:1|2|no session of
given two sessions in one group|COUNT=1 0=session 0_SESSION=id:0,slots:1;id:1,slots:1|2|no session of
given two groups|COUNT=2 0=session 0_SESSION=id:0,slots:1|2|no session of
given another type of resource|COUNT=1 0=gpus 0_GPUS=id:0,slots:1|2|no session of
given a session without its slots|COUNT=1 0=session 0_SESSION=id:0|2|no session of
EOF_CTEST_CASES
}

# A session is the tree's, not its caller's surroundings': on a tree of its
# own (the wrapper, with its prefix in the case's folder, copied from the
# template), a stop that exits 0 has ended every process of the session,
# whatever TMPDIR the start had; a stop in the shell's own process (bash
# runs its last command so) may end what the shell started; a start under
# timeout is kept for the shell that ran timeout; and the caller's Wine
# variables change nothing, for the wrapper sets each it depends on.
own_processes() {
    grep -lszxF "WINEPREFIX=$BATS_TEST_TMPDIR/prefix" /proc/[0-9]*/environ | while read -r environ; do
        case "$(readlink "${environ%/environ}/exe" 2>/dev/null)" in
        */wine*) pid=${environ#/proc/} && echo "${pid%/environ}" ;;
        esac
    done
}

# own_session COMMANDS: the shell's COMMANDS ($1 the own tree's wrapper, $2
# a TMPDIR of its own), in session 0 on its own desktop (not this test's),
# run a program in the session, and its stop, exiting 0, leaves nothing.
own_session() {
    local own=$BATS_TEST_TMPDIR/own-wine left
    sed "s|^PREFIX=.*|PREFIX='$BATS_TEST_TMPDIR/prefix'|" "$WINE_SCRIPT" >"$own"
    chmod +x "$own"
    mkdir -p "$BATS_TEST_TMPDIR/tmp-a"
    run_bounded 50 env -u WINE_SESSION -u WINE_TEST_DESKTOP sh -c "$1" sh "$own" "$BATS_TEST_TMPDIR/tmp-a"
    left=$(own_processes)
    if [ -n "$left" ]; then
        "$own" stop --force >/dev/null 2>&1 || :
        own_processes | xargs -r kill -KILL 2>/dev/null || :
    fi
    assert_success
    assert_line inside
    assert_equal "$left" ""
}

@test "a session started with a TMPDIR of its own, stopped without: ran, and its stop ended it" {
    # shellcheck disable=SC2016 # expanded by the shell that runs them
    own_session 'TMPDIR=$2 "$1" start && "$1" run cmd /c echo inside && "$1" stop'
}

@test "a session stopped by the last command of a bash -c: ran, and its stop ended it" {
    # shellcheck disable=SC2016 # expanded by the shell that runs them
    own_session 'bash -c "\"\$0\" start && \"\$0\" run cmd /c echo inside && \"\$0\" stop" "$1"'
}

@test "a session started under timeout, then run in and stopped: ran, and its stop ended it" {
    # shellcheck disable=SC2016 # expanded by the shell that runs them
    own_session 'timeout 60 "$1" start && "$1" run cmd /c echo inside && "$1" stop'
}

@test "a session run with Wine's variables the caller's (64-bit, another server and loader): ran, and its stop ended it" {
    # shellcheck disable=SC2016 # expanded by the shell that runs them
    own_session 'export WINEARCH=win64 WINESERVER=/bin/false WINELOADER=/bin/false WINEDLLPATH=/nonexistent WINEDLLOVERRIDES=cmd=d WINEPREFIX=$2; "$1" start && "$1" run cmd /c echo inside && "$1" stop'
}

# A run of fewer tests than the tree has sessions (./dev test --tests) starts
# that many: WINE_SESSIONS=2 starts sessions 0 and 1 alone, both run.
@test "start --tests with WINE_SESSIONS=2: sessions 0 and 1 alone, each runs, and its stop ends them" {
    # shellcheck disable=SC2016 # expanded by the shell that runs them
    own_session 'WINE_SESSIONS=2 "$1" start --tests && "$1" status && WINE_SESSION=1 "$1" run cmd /c echo inside && "$1" stop'
    assert_line --regexp '^wine: session 0 is held by '
    assert_line --regexp '^wine: session 1 is held by '
    refute_line --partial 'session 2'
}

@test "WINE_SESSIONS that is no count is refused: 0, x" {
    local count
    for count in 0 x; do
        run_bounded 10 env WINE_SESSIONS=$count "$WINE_SCRIPT" start --tests
        assert_failure 2
        assert_output "wine: WINE_SESSIONS is a number from 1 to 64, not \"$count\""
    done
}

# Last: after every case above.
@test "the session goes on for its owner, with its player" {
    sleep 0.5
    kill -0 "$player"
}
