# Usage: ./dev demo                  the plug-in driving a stand-in player, headless under Wine
# Packages: build win32
# Settings: DEMO_SCRIPT DEMO_SECONDS
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev, after shell/library.sh. The host simulator runs tools/host/demo.script (or the
# script in $DEMO_SCRIPT) against the stand-in player; the run is bounded by
# $DEMO_SECONDS (60) from the player's start to the host's summary.

[ $# -eq 0 ] || bad_usage
seconds=${DEMO_SECONDS:-60}
whole_number "$seconds" 1 3600 || { echo "dev: demo: DEMO_SECONDS is a whole number from 1 to 3600, not \"$seconds\"" >&2; bad_usage; }
tree_files win32
# The session comes up (on a new tree, its prefix boots) while the demo's
# programs build.
start_wine_beside_build win32 || exit 1
build win32 remotebridge host player
[ -n "$starting" ] || die "demo: the win32 tree has no Wine wrapper ($tree_wine)"
wait "$starting" || die "demo: FAILED: the Wine session did not start"
demo=build/win32/demo
rm -rf "$demo"
mkdir -p "$demo"
deadline=$(($(date +%s) + seconds))

# The player reads "quit" from this pipe when the demo is over. Held open for
# reading and writing here, so that neither side waits for the other to open
# it, and a write to it never fails when the player has gone.
mkfifo "$demo/player.in"
exec 3<>"$demo/player.in"
# shellcheck disable=SC2034 # read by start_player
player_input=$demo/player.in
start_player "$tree_wine" "$tree_bin/$PLAYER_EXE" "$demo/player.log" >"$demo/player.out" 2>&1 ||
    die "demo: FAILED: the stand-in player did not start within 20 s; see $demo/player.out"
echo "dev: the stand-in player is running; the host simulator presses the remote's keys"
echo

status=0
bounded $((deadline - $(date +%s))) "dev: demo: the host simulator" \
    "$tree_wine" run "$tree_bin/$HOST_EXE" --player-log "$demo/player.log" --answer-about \
    "$tree_bin/$PLUGIN_DLL" "${DEMO_SCRIPT:-tools/host/demo.script}" </dev/null 2>&1 |
    tee "$demo/host.out"
status=${PIPESTATUS[0]}
echo

# A run is judged by what it showed, not by its status alone.
[ "$status" -ne 124 ] || die "demo: FAILED: the demo did not end within $seconds s"
grep -q '^host: [0-9]* events; ' "$demo/host.out" ||
    die "demo: FAILED: the host simulator ended (status $status) without its summary line \"host: N events; ...\""
kill -0 "$player" 2>/dev/null ||
    die "demo: FAILED: the stand-in player ended before the demo did; see $demo/player.log"
echo quit >&3
wait_gone "$player" 100 || die "demo: FAILED: the stand-in player did not end within 10 s of \"quit\""
[ "$status" -eq 0 ] || die "demo: FAILED (status $status): see above the lines marked NOT MET, error or out of turn, or the plug-in's crash or hang"
echo "demo: every event had the answer and reached the player as the script expects"
