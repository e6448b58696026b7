# shellcheck shell=bash disable=SC2154 # sourced by commands/test.sh
# How ./dev test runs its parts: each started in the background, bounded
# by $PART_SECONDS, the presets first and a check of ./dev once the presets
# are built when its copy is new; each part's line printed as it ends
# (shell/test_verdict.sh), and on a terminal a live line of those still
# running. The parts tell their end on a FIFO the runner waits on.

# start_part NAME preset PRESET | NAME check CHECK: runs shell/test_part.sh
# in the background, bounded, its output in build/test-NAME.log, its results
# in build/test-NAME.xml; build/test-NAME.result gets its status and seconds
# once it has ended, and NAME is written to the runner's events (descriptor
# 7, which what the part runs does not hold).
start_part() { # name kind what
    name=$1
    rm -f "build/test-$1.result" "build/test-$1.xml" "build/test-$1.built" "build/test-$1.results"
    (
        started=$(date +%s)
        part_status=0
        # timeout puts the part in a process group of its own, so that one
        # over its time is ended whole, with every program it started.
        set -- "$1" "$2" "$3" "$PWD/build/test-$1.xml"
        # --tests: a preset's tests alone.
        [ "$2" != preset ] || [ -z "$tests_regex" ] || set -- "$@" "$tests_regex"
        shift
        # Every part at the caller's niceness: what waits on no clock yields
        # on its own, each build (in_build_pool) and each native test
        # program (cmake/test_programs.cmake).
        timeout -k 2 "$PART_SECONDS" bash shell/test_part.sh "$@" >"build/test-$name.log" 2>&1 \
            </dev/null 7>&- || part_status=$?
        if [ "$part_status" -eq 124 ] || [ "$part_status" -eq 137 ]; then
            echo "dev: test: $name: still running after $PART_SECONDS s: ended" >>"build/test-$name.log"
        fi
        echo "$part_status $(($(date +%s) - started))" >"build/test-$name.result.new"
        mv "build/test-$name.result.new" "build/test-$name.result"
        echo "$name" >&7
    ) &
    parts_running="$parts_running $!"
}

# live_line TEXT: on a terminal, TEXT in place of the last live line,
# cut to the terminal's width; nothing elsewhere. The cursor is left at the
# line's start, so that whatever is written next (a word of an interrupt,
# say) begins a line of its own rather than following the live text.
live_line() { # text
    [ -n "$live" ] || return 0
    printf '\r\033[K%s\r' "$(printf '%s' "$1" | cut -c "1-$((live_width - 1))")"
}

# The terminal's live line, if standard output is one: $live and its width.
start_live_line() {
    live=""
    [ -t 1 ] || return 0
    live=yes
    live_width=$(tput cols 2>/dev/null || true)
    [ "${live_width:-0}" -ge 20 ] 2>/dev/null || live_width=80
}

# start_presets PART...: starts the presets among the parts, and the checks
# of ./dev that start at once (checks-at-once.txt: they build nothing of the
# project, nor in the builds' pool), in $running; the other checks wait, in
# $waiting.
start_presets() { # part...
    waiting=""
    running=""
    at_once=" "
    [ ! -f "$CHECKS_TREE/checks-at-once.txt" ] || at_once=" $(tr '\n' ' ' <"$CHECKS_TREE/checks-at-once.txt") "
    for part in "$@"; do
        case " $PRESETS " in
        *" $part "* | *" ${part%-repeat} "*)
            start_part "$part" preset "${part%-repeat}"
            running="$running $part"
            ;;
        *)
            case "$at_once" in
            *" $part "*)
                start_part "$part" check "$part"
                running="$running $part"
                ;;
            *) waiting="$waiting $part" ;;
            esac
            ;;
        esac
    done
}

# On a fresh tree the checks of ./dev build their copies from nothing (the
# compiler cache has none of the presets' objects yet): beside the presets'
# own builds that is more than the machine has, so then they start once the
# presets are built ($fresh says so).
note_fresh_copies() {
    fresh=""
    for part in $waiting; do
        [ -d "build/dev-checks/$part" ] || fresh=yes
    done
    [ -z "$fresh" ] || [ -z "$waiting" ] ||
        echo "dev: the checks of ./dev have no copies of the project yet: they start once the presets are built"
}

# Starts the waiting checks of ./dev, unless their copies are fresh and a
# preset still builds (built, or ended without: either way its build no
# longer runs). A check that started at once is no preset: it builds nothing
# of theirs to wait for.
start_checks_when_due() {
    [ -n "$waiting" ] || return 0
    if [ -n "$fresh" ]; then
        for part in $running; do
            case "$at_once" in
            *" $part "*) continue ;;
            esac
            [ -e "build/test-$part.built" ] || [ -e "build/test-$part.result" ] || return 0
        done
    fi
    for part in $waiting; do
        start_part "$part" check "$part"
        running="$running $part"
    done
    waiting=""
}

# Prints the line of each running part that has ended; the others stay in
# $running.
report_ended() {
    still=""
    for part in $running; do
        if [ -e "build/test-$part.result" ]; then
            live_line ""
            report_part "$part"
        else
            still="$still $part"
        fi
    done
    running=$still
}

# Waits for a part to end: for its word on the events, or for 0.2 s at
# most. An interrupt meanwhile is acted on once the read has returned: bash
# cannot end a read from a trap that exits (it aborts), and a read left
# waiting longer holds the run's end, while the parts, in process groups of
# their own that Ctrl-C does not reach, go on (a build turns to its tests).
signal_seen=""
wait_for_an_end() {
    trap 'signal_seen="INT 130"' INT
    trap 'signal_seen="TERM 143"' TERM
    trap 'signal_seen="HUP 129"' HUP
    read -r -t 0.2 -u 7 _ || true
    trap_interrupts
    # shellcheck disable=SC2086 # the signal's name and status
    [ -z "$signal_seen" ] || interrupted_by $signal_seen
}

# run_parts PART...: runs the parts, presets first, a check of ./dev once
# the presets are built when its copy is new; prints each part's line as it
# ends, and, on a terminal, a live line of those still running.
run_parts() { # part...
    start_live_line
    # The parts' events: a FIFO held open here alone, gone from the folder
    # at once.
    rm -f build/test-events
    mkfifo build/test-events
    exec 7<>build/test-events
    rm -f build/test-events
    start_presets "$@"
    note_fresh_copies
    while [ -n "$running$waiting" ]; do
        start_checks_when_due
        report_ended
        [ -n "$running$waiting" ] || break
        live_line "dev: running:$running${waiting:+; waiting:$waiting} ($(($(date +%s) - run_started)) s)"
        wait_for_an_end
    done
    live_line ""
    exec 7>&-
    # shellcheck disable=SC2086 # one word a process
    wait $parts_running 2>/dev/null || true
    parts_running=""
}
