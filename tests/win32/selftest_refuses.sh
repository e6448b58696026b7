#!/bin/sh
# selftest must not run while a player window is open: the test keys would
# reach it.
#   selftest_refuses.sh WINE SELFTEST_EXE PLAYER_EXE FOCUS_WINDOW_CLASS
set -u
. "$(dirname "$0")/../player.sh"
wine=$1
selftest=$2
player_exe=$3
focus_class=$4
work=$(mktemp -d)
player=""
trap '[ -z "$player" ] || kill "$player" 2>/dev/null; rm -rf "$work"' EXIT

start_player "$wine" "$player_exe" "$work/player.log"
timeout 30 "$wine" run "$selftest" </dev/null >"$work/out" 2>&1
status=$?
if [ "$status" -ne 2 ]; then
    echo "FAIL  selftest beside a running player: exit status $status, expected 2"
    tail -n 5 "$work/out" | sed 's/^/      | /'
    exit 1
fi
if ! grep -qF "selftest: a player is running (a window of class \"$focus_class\" is open)" "$work/out"; then
    echo "FAIL  selftest beside a running player: no word of why"
    tail -n 5 "$work/out" | sed 's/^/      | /'
    exit 1
fi
if grep -qs '^key ' "$work/player.log"; then
    echo "FAIL  selftest refused, but keys reached the player first"
    exit 1
fi
echo "ok    selftest refuses to run beside a player: $(cat "$work/out")"
