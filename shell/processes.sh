# shellcheck shell=sh
# Processes, by /proc: who a process is, what it runs, and which ones work in
# a folder. Sourced, never run; needs no other part.

# identity PID: "PID START", the start time telling a process from a later
# one given the same number.
identity() {
    [ -r "/proc/$1/stat" ] || return 1
    identity_start=$(sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f20) || return 1
    echo "$1 $identity_start"
}

# alive "PID START": whether that very process still runs.
alive() {
    [ "$(identity "${1%% *}" 2>/dev/null || true)" = "$1" ]
}

# command_of PID: its command line, shortened.
command_of() {
    tr '\0' ' ' 2>/dev/null <"/proc/$1/cmdline" | cut -c1-100 | sed 's/ $//'
}

# session_of PID: the session the process belongs to.
session_of() {
    sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f4
}

# processes_in FOLDER: "PID COMMAND" for every process that works in FOLDER
# (its folder, command line or Wine prefix lies in it), but for those of the
# caller's own session: the caller looks for what it started in sessions of
# their own (setsid), and for what escaped them.
processes_in() {
    own_session=$(session_of $$)
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [ "$(session_of "$pid")" != "$own_session" ] || continue
        cwd=$(readlink "$proc/cwd" 2>/dev/null) || continue
        case "$cwd/" in
        "$1"/*)
            echo "$pid $(command_of "$pid")"
            continue
            ;;
        esac
        if tr '\0' '\n' 2>/dev/null <"$proc/cmdline" | grep -qF -- "$1/" ||
            tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qF -- "WINEPREFIX=$1/"; then
            echo "$pid $(command_of "$pid")"
        fi
    done
}
