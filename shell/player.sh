# shellcheck shell=sh
# The stand-in player: starting it, and the lines of its log. Sourced, never
# run; needs shell/waits.sh (wait_for_log) and shell/cleanup.sh (at_exit),
# sourced before it.
command -v wait_for_log >/dev/null 2>&1 || { echo "shell/player.sh needs shell/waits.sh sourced before it" >&2; exit 2; }
command -v at_exit >/dev/null 2>&1 || { echo "shell/player.sh needs shell/cleanup.sh sourced before it" >&2; exit 2; }

# The stand-in player's log holds one event a line (CRLF line ends: it is
# written on Windows), each line's kind given by its leading words:
#   ready                                 both windows exist
#   key down NAME wParam=0x.. lParam=0x........
#   key up NAME wParam=0x.. lParam=0x........
#                                         a key message at the key window;
#                                         NAME is X, Up, Down, 0x20...
#   front key window, front focus window  a window came to the front
#   mark RUN.N                            the host's mark N of run RUN
#   closed                                the player is ending
# Scripts look at it only through log_has and wait_for_log (shell/waits.sh),
# which match a line by its leading words, whole words: log_has "$log"
# 'key up V' matches "key up V wParam=0x56 lParam=0x00000000" and not
# "key up Volume...".

# start_player WINE PLAYER_EXE LOG [ARGUMENT...]: starts the stand-in player
# in the running Wine session, standard input from $player_input (or
# /dev/null), and waits up to 20 s for its "ready" (LOG is its own: what
# was in it is gone). Sets $player, its process, which ends with the
# script. Fails, with a word, if it never got ready.
start_player() {
    start_wine=$1
    start_exe=$2
    start_log=$3
    shift 3
    # A log left by an earlier player says "ready" before this one has made
    # its windows: under load the host then looked for them too soon.
    rm -f "$start_log"
    "$start_wine" run "$start_exe" --log "$start_log" "$@" <"${player_input:-/dev/null}" >/dev/null 2>&1 &
    player=$!
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'kill "$player"'
    if ! wait_for_log "$start_log" ready 200 "$player"; then
        echo "the stand-in player did not start within 20 s ($start_exe)" >&2
        return 1
    fi
}
