#!/bin/sh
# selftest must not run while a player window is open: the test keys would
# reach it. A running player is refused, and so is each of its two windows
# alone (shown by busy_desktop.exe, a program of another name).
#   selftest_refuses.sh WINE SELFTEST_EXE PLAYER_EXE FOCUS_CLASS KEY_CLASS BUSY_EXE
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
wine=$1
selftest=$2
player_exe=$3
focus_class=$4
key_class=$5
busy_exe=$6
make_work

start_player "$wine" "$player_exe" "$work/player.log" || exit 1
status=0
bounded 30 "selftest beside a running player" "$wine" run "$selftest" </dev/null >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 2 ]; then
    fail "selftest beside a running player: exit status $status, expected 2" "$work/out"
elif ! grep -qF "selftest: a player is running (a window of class \"$focus_class\" is open)" "$work/out"; then
    fail "selftest beside a running player: no word of why" "$work/out"
elif log_has "$work/player.log" 'key'; then
    fail "selftest refused, but keys reached the player first" "$work/player.log"
else
    ok "selftest refuses to run beside a player: $(cat "$work/out")"
fi
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null

for class in "$focus_class" "$key_class"; do
    start_busy "$wine" "$busy_exe" "$work/busy.out" --plain 0 --topmost 0 --class "$class" --for 60 || exit 1
    status=0
    bounded 30 "selftest beside a window of class $class" "$wine" run "$selftest" </dev/null >"$work/out" 2>&1 ||
        status=$?
    if [ "$status" -ne 2 ]; then
        fail "selftest beside a window of class \"$class\" alone: exit status $status, expected 2" "$work/out"
    elif ! grep -qF "selftest: a player is running (a window of class \"$class\" is open)" "$work/out"; then
        fail "selftest beside a window of class \"$class\" alone: no word of why" "$work/out"
    else
        ok "selftest refuses beside a window of class \"$class\" alone"
    fi
    stop_busy
done
finish
