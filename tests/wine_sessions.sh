#!/bin/sh
# The build tree's Wine sessions belong to the process that started them
# (here, ctest or ./dev): a process outside it can neither start another, nor
# run in one, nor stop them, and is told who holds them.
#   wine_sessions.sh WINE PLAYER_EXE
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../shell/library.sh"
wine=$1
player_exe=$2
make_work
# The tree's last test session (0 when it has one): an outsider may not run
# in any of them.
count=$(cat "$(dirname "$wine")/test-sessions") || exit 1
last=$((count - 1))

# A program of this run's, which no outsider's stop may end.
start_player "$wine" "$player_exe" "$work/player.log" || exit 1

# An outsider: a new session whose parent is not this test, nor ctest.
# shellcheck disable=SC2016 # expanded by the outsider
setsid -f sh -c '
    "$0" start >"$1/start.out" 2>&1; echo $? >"$1/start.status"
    "$0" start --tests >"$1/start-tests.out" 2>&1; echo $? >"$1/start-tests.status"
    "$0" run cmd /c echo inside >"$1/run.out" 2>&1; echo $? >"$1/run.status"
    WINE_SESSION=$2 "$0" run cmd /c echo inside >"$1/run-in-$2.out" 2>&1; echo $? >"$1/run-in-$2.status"
    "$0" stop >"$1/stop.out" 2>&1; echo $? >"$1/stop.status"
' "$wine" "$work" "$last" </dev/null >/dev/null 2>&1
tries=0
until [ -s "$work/stop.status" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || { fail "the outsider did not finish"; exit 1; }
    sleep 0.1
done

for what in start start-tests run "run-in-$last" stop; do
    status=$(cat "$work/$what.status")
    if [ "$status" -ne 3 ]; then
        fail "an outsider's $what: exit status $status, expected 3"
    elif ! grep -q "is held by process" "$work/$what.out" || ! grep -q "stop --force" "$work/$what.out"; then
        fail "an outsider's $what: refused without saying who holds the session:" "$work/$what.out"
    else
        ok "an outsider's $what is refused: $(head -n 1 "$work/$what.out")"
    fi
done

# A session is named by its number, and must have been started.
for session in x 64 -1; do
    status=0
    WINE_SESSION=$session "$wine" run cmd /c echo inside >"$work/bad.out" 2>&1 || status=$?
    if [ "$status" -ne 2 ] || ! grep -qF "a session is a number from 0 to 63, not \"$session\"" "$work/bad.out"; then
        fail "WINE_SESSION=$session: exit status $status, expected 2 and what a session is" "$work/bad.out"
    else
        ok "WINE_SESSION=$session is refused: $(head -n 1 "$work/bad.out")"
    fi
done
status=0
WINE_SESSION=63 "$wine" run cmd /c echo inside >"$work/bad.out" 2>&1 || status=$?
if [ "$status" -ne 3 ] || ! grep -qF "no session 63 is running" "$work/bad.out"; then
    fail "a session not started: exit status $status, expected 3 and a word of it" "$work/bad.out"
else
    ok "a session not started is refused: $(head -n 1 "$work/bad.out")"
fi

# With WINE_SESSION=ctest, the session is the one CTest names in the test's
# one resource group, as CTest writes it; anything else is refused, and so is
# a test run by a CTest given no resource spec, which would name none.
#   case | CTest's variables | status | what the wrapper says
ctest_cases="run without the resource spec||2|CTest gave none
given a session not started|COUNT=1 0=session 0_SESSION=id:63,slots:1|3|no session 63 is running
given a shared session not started|COUNT=1 0=shared_session 0_SHARED_SESSION=id:63,slots:64|3|no session 63 is running
given the last session|COUNT=1 0=session 0_SESSION=id:$last,slots:1|0|inside
given a session that is no number|COUNT=1 0=session 0_SESSION=id:x,slots:1|2|no session of
given a session out of range|COUNT=1 0=session 0_SESSION=id:64,slots:1|2|no session of
given two sessions in one group|COUNT=1 0=session 0_SESSION=id:0,slots:1;id:1,slots:1|2|no session of
given two groups|COUNT=2 0=session 0_SESSION=id:0,slots:1|2|no session of
given another type of resource|COUNT=1 0=gpus 0_GPUS=id:0,slots:1|2|no session of
given a session without its slots|COUNT=1 0=session 0_SESSION=id:0|2|no session of"
while IFS='|' read -r name variables expected says; do
    status=0
    # shellcheck disable=SC2046 # one word a variable
    env -u CTEST_RESOURCE_GROUP_COUNT -u CTEST_RESOURCE_GROUP_0 -u CTEST_RESOURCE_GROUP_0_SESSION \
        -u CTEST_RESOURCE_GROUP_0_SHARED_SESSION WINE_SESSION=ctest \
        $(echo "$variables" | sed 's/\([^ ][^ ]*\)/CTEST_RESOURCE_GROUP_\1/g') \
        "$wine" run cmd /c echo inside >"$work/ctest.out" 2>&1 || status=$?
    if [ "$status" -ne "$expected" ] || ! tr -d '\r' <"$work/ctest.out" | grep -qF "$says"; then
        fail "CTest's session, $name: exit status $status, expected $expected and \"$says\"" "$work/ctest.out"
    else
        ok "CTest's session, $name: $(head -n 1 "$work/ctest.out" | tr -d '\r')"
    fi
done <<EOF_CTEST_CASES
$ctest_cases
EOF_CTEST_CASES

# A session is the tree's, not its caller's surroundings': on a tree of its
# own (the wrapper, with its prefix in $work, copied from the template), a
# stop that exits 0 has ended every process of the session, whatever TMPDIR
# the start had; a stop in the shell's own process (bash runs its last
# command so) may end what the shell started; and a start under timeout is
# kept for the shell that ran timeout; and the caller's Wine variables
# change nothing, for the wrapper sets each it depends on.
own=$work/own-wine
sed "s|^PREFIX=.*|PREFIX='$work/prefix'|" "$wine" >"$own" && chmod +x "$own"
mkdir -p "$work/tmp-a"
# The processes of the own tree's sessions still running.
own_processes() {
    grep -lszxF "WINEPREFIX=$work/prefix" /proc/[0-9]*/environ | while read -r environ; do
        case "$(readlink "${environ%/environ}/exe" 2>/dev/null)" in
        */wine*) pid=${environ#/proc/} && echo "${pid%/environ}" ;;
        esac
    done
}
#   name | the shell's commands ($1 the wrapper, $2 a TMPDIR of its own)
# shellcheck disable=SC2016 # expanded by the shell that runs them
lives='started with a TMPDIR of its own, stopped without|TMPDIR=$2 "$1" start && "$1" run cmd /c echo inside && "$1" stop
stopped by the last command of a bash -c|bash -c "\"\$0\" start && \"\$0\" run cmd /c echo inside && \"\$0\" stop" "$1"
started under timeout, then run in and stopped|timeout 60 "$1" start && "$1" run cmd /c echo inside && "$1" stop
run with Wine'"'"'s variables the caller'"'"'s (64-bit, another server and loader)|export WINEARCH=win64 WINESERVER=/bin/false WINELOADER=/bin/false WINEDLLPATH=/nonexistent WINEDLLOVERRIDES=cmd=d WINEPREFIX=$2; "$1" start && "$1" run cmd /c echo inside && "$1" stop'
while IFS='|' read -r name commands; do
    status=0
    # In session 0, on its own desktop (not this test's).
    env -u WINE_SESSION -u WINE_TEST_DESKTOP sh -c "$commands" sh "$own" "$work/tmp-a" </dev/null >"$work/life.out" 2>&1 || status=$?
    left=$(own_processes)
    if [ "$status" -ne 0 ]; then
        fail "a session $name: exit status $status" "$work/life.out"
    elif ! tr -d '\r' <"$work/life.out" | grep -qx inside; then
        fail "a session $name: the program did not run in it" "$work/life.out"
    elif [ -n "$left" ]; then
        fail "a session $name: its stop exited 0, and its processes $left still run" "$work/life.out"
    else
        ok "a session $name: ran, and its stop ended it"
    fi
    [ -z "$left" ] || "$own" stop --force >/dev/null 2>&1
    own_processes | xargs -r kill -KILL 2>/dev/null
done <<EOF_LIVES
$lives
EOF_LIVES

# The session is still this run's, with its program running.
sleep 0.5
if kill -0 "$player" 2>/dev/null; then
    ok "the session goes on for its owner, with its player"
else
    fail "the player of this run's session was ended by an outsider"
fi
finish
