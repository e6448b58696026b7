# shellcheck shell=sh
# Waiting, bounded: for a line of a log, for a process to end, for a command
# to finish. Sourced, never run; needs no other part.

# log_has FILE WORDS: whether a line of FILE starts with WORDS, as whole
# words, a CR at its end ignored: log_has "$log" 'key up V' matches
# "key up V wParam=0x56 lParam=0x00000000" and not "key up Volume...". (The
# stand-in player's log and its line kinds: shell/player.sh.)
log_has() {
    [ -r "$1" ] && awk -v words="$2" '
        { sub(/\r$/, "") }
        index($0, words) == 1 && (length($0) == length(words) || substr($0, length(words) + 1, 1) == " ") { found = 1; exit }
        END { exit !found }' "$1"
}

# wait_for_log FILE WORDS TENTHS [PID]: waits up to TENTHS tenths of a second
# for a line of FILE that starts with WORDS (as log_has matches it); fails
# sooner when the process PID, if given, has ended.
wait_for_log() {
    tries=0
    until log_has "$1" "$2"; do
        tries=$((tries + 1))
        [ "$tries" -le "$3" ] || return 1
        if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then
            # It may have written the line just before it ended.
            log_has "$1" "$2"
            return
        fi
        sleep 0.1
    done
}

# wait_gone PID TENTHS: waits up to TENTHS tenths of a second for the process
# PID to end; fails if it is still running then.
wait_gone() {
    tries=0
    while kill -0 "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le "$2" ] || return 1
        sleep 0.1
    done
}

# bounded SECONDS WHAT COMMAND...: runs COMMAND for at most SECONDS (then
# TERM, and KILL 2 s later); its status, 124 after a hang, which is named on
# standard error. COMMAND stays in the caller's process group, so that Ctrl-C
# reaches it as it reaches the caller.
bounded() {
    seconds=$1
    what=$2
    shift 2
    bounded_status=0
    timeout --foreground -k 2 "$seconds" "$@" || bounded_status=$?
    if [ "$bounded_status" -eq 124 ] || [ "$bounded_status" -eq 137 ]; then
        echo "$what: still running after $seconds s: ended" >&2
        return 124
    fi
    return "$bounded_status"
}
