#!/bin/sh
# selftest on a desktop as real Windows has it: other programs' windows open,
# one of them in front, one top-most, made by busy_desktop.exe in another
# process. The release's three files in a folder of their own; the whole
# suite but the sweep of every code, which posts to the player's own window
# and meets no other (it runs in plugin_sweep_*, and in the release check's
# whole run): it must end "N passed, 0 failed; a part run: ...", status 4.
#   selftest_busy_desktop.sh WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL BUSY_EXE
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
wine=$1
selftest=$2
player=$3
plugin=$4
busy_exe=$5
make_work
selftest_folder "$work/release" "$selftest" "$player" "$plugin"
start_busy "$wine" "$busy_exe" "$work/busy.out" --plain 3 --topmost 1 --front --for 600 || exit 1

echo "the whole suite but the sweep beside busy_desktop's windows..."
run_selftest "$wine" "$work/release" "$work/out" "--part=-EveryState/*"
summary=$(last_line "$work/out")
if [ "$status" -ne 4 ]; then
    grep -E 'FAILED|Failure|selftest:|passed' "$work/out" | head -n 12 >"$work/why"
    fail "beside other programs' windows: exit status $status (124: still running after $bound s)" "$work/why"
elif ! echo "$summary" | grep -qx '[1-9][0-9]* passed, 0 failed; a part run: .*'; then
    fail "beside other programs' windows: the last line is not \"N passed, 0 failed; a part run: ...\"" "$work/out"
else
    ok "beside other programs' windows: $summary"
fi
if ! kill -0 "$busy" 2>/dev/null; then
    fail "busy_desktop ended before the run did: its windows were not there throughout" "$work/busy.out"
fi
stop_busy
finish
