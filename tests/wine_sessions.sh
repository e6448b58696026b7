#!/bin/sh
# The build tree's Wine session belongs to the process that started it (here,
# ctest): a process outside it can neither start another, nor run in it, nor
# stop it, and is told who holds it.
#   wine_sessions.sh WINE PLAYER_EXE
set -u
. "$(dirname "$0")/player.sh"
wine=$1
player_exe=$2
work=$(mktemp -d)
player=""
trap '[ -z "$player" ] || kill "$player" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

# A program of this run's, which no outsider's stop may end.
start_player "$wine" "$player_exe" "$work/player.log"

# An outsider: a new session whose parent is not this test, nor ctest.
setsid -f sh -c '
    "$0" start >"$1/start.out" 2>&1; echo $? >"$1/start.status"
    "$0" run cmd /c echo inside >"$1/run.out" 2>&1; echo $? >"$1/run.status"
    "$0" stop >"$1/stop.out" 2>&1; echo $? >"$1/stop.status"
' "$wine" "$work" </dev/null >/dev/null 2>&1
tries=0
until [ -s "$work/stop.status" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || { echo "FAIL  the outsider did not finish"; exit 1; }
    sleep 0.1
done

for what in start run stop; do
    status=$(cat "$work/$what.status")
    if [ "$status" -ne 3 ]; then
        echo "FAIL  an outsider's $what: exit status $status, expected 3"
        failures=$((failures + 1))
    elif ! grep -q "is held by process" "$work/$what.out" || ! grep -q "stop --force" "$work/$what.out"; then
        echo "FAIL  an outsider's $what: refused without saying who holds the session:"
        sed 's/^/      | /' "$work/$what.out"
        failures=$((failures + 1))
    else
        echo "ok    an outsider's $what is refused: $(head -n 1 "$work/$what.out")"
    fi
done

# The session is still this run's, with its program running.
sleep 0.5
if kill -0 "$player" 2>/dev/null; then
    echo "ok    the session goes on for its owner, with its player"
else
    echo "FAIL  the player of this run's session was ended by an outsider"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
