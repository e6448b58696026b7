#!/bin/sh
# selftest must not run while a player window is open: the test keys would
# reach it.
#   selftest_refuses.sh WINE SELFTEST_EXE PLAYER_EXE FOCUS_WINDOW_CLASS
set -u
# shellcheck source=shell/common.sh
. "$(dirname "$0")/../../shell/common.sh"
wine=$1
selftest=$2
player_exe=$3
focus_class=$4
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
finish
