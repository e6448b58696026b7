# shellcheck shell=sh
# shellcheck disable=SC2154 # $work is the sourcing script's, $player start_player's
# Sourced by the host's tests, after shell/library.sh.
#
# start_seen_player WINE PLAYER_EXE LOG HOST_EXE PLUGIN_DLL: start_player,
# and then a host run on the test's desktop that must see the player's
# windows. Under load, on a Wine session's fresh desktop, a player that has
# logged "ready" can stay out of every host's sight (FindWindow finds neither
# window), where one started again is seen at once: such a player is ended
# and started again, with a note, three starts at most. Fails, with a word,
# when none is seen.
start_seen_player() {
    seen_wine=$1 seen_exe=$2 seen_log=$3 seen_host=$4 seen_plugin=$5
    printf 'focus\n' >"$work/seen.script"
    for seen_try in 1 2 3; do
        start_player "$seen_wine" "$seen_exe" "$seen_log" || return 1
        bounded 30 "a host looking for the player" "$seen_wine" run "$seen_host" "$seen_plugin" "$work/seen.script" \
            </dev/null >"$work/seen.out" 2>&1
        if grep -q '^line 1: focus: ' "$work/seen.out" && ! grep -q 'so to the host the player is not running' "$work/seen.out"; then
            return 0
        fi
        echo "note  start $seen_try: the player logged \"ready\", but a host on its desktop does not see its windows; it is started again"
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
    done
    echo "the stand-in player was started three times, and no host on its desktop saw its windows" >&2
    return 1
}
