#!/bin/sh
# The host simulator given what it cannot use: a clear error, the right exit
# status, never a crash.
#   host_errors.sh WINE HOST_EXE PLUGIN_DLL PLAYER_EXE
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/tools/seen_player.sh
. "$(dirname "$0")/seen_player.sh"
# shellcheck source=tests/tools/side_by_side.sh
. "$(dirname "$0")/side_by_side.sh"
wine=$1
host=$2
plugin=$3
player_exe=$4
make_work

# run NAME EXPECTED_STATUS EXPECTED_TEXT HOST_ARGUMENT...: the host, bounded
# at 30 s, standard input from $work/in: its status, EXPECTED_TEXT a part of
# a line of its output, one summary at most, and a pass (status 0) only with
# the summary as the last line, never with a status alone.
run() {
    name=$1 status=$2 text=$3
    shift 3
    check_input=$work/in check_summary='host: [0-9]* events; '
    check_command "$name" "$status" "$text" 30 "$wine" run "$host" "$@"
}

# also NAME EXPECTED_TEXT: one more line the last run must have written.
also() {
    check_text "$1" "$2"
}

usage="usage: $(sed -n 's/^const char kHostUsage\[\] = "\(.*\)";$/\1/p' "$(dirname "$0")/../../tools/host/host_usage.h")"
timeout_words="host: --call-timeout needs milliseconds, from 1 to 600000"
# The exports a plug-in must have, in the order the plug-in's header lists
# them, which is the order the host names what is missing.
exports=$(sed -n 's/^ *X(\([A-Za-z]*\)).*/\1/p' "$(dirname "$0")/../../plugin/remote_bridge.h" | sed ':a;N;s/\n/, /;ta')
player_usage="usage: $(sed -n 's/^const char kPlayerUsage\[\] = "\(.*\)";$/\1/p' "$(dirname "$0")/../../tools/player/player_usage.h")"

# The cases come in groups that run side by side (side_by_side.sh), each in
# a folder of its own; within a group they run in turn, as an "also" looks
# at its group's last run.

# Against a running player (the longest group, so it starts first): each run
# credits an event with what came after its own mark, never with an earlier
# run's lines or the player's start-up.
against_player() {
    start_seen_player "$wine" "$player_exe" "$work/player.log" "$host" "$plugin" || exit 1
    printf 'key 44\nexpect received nothing\nkey 37\nexpect received +X -X\n' >"$work/in"
    run "a run against the player" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
        --player-log "$work/player.log" "$plugin"
    run "... a second run against the same player" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
        --player-log "$work/player.log" "$plugin"
    printf 'key 44\nexpect received +X -X\n' >"$work/in"
    run "... a key that posts nothing gets nothing from earlier runs" 1 \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was nothing more" \
        --player-log "$work/player.log" "$plugin"
}

# Each refusal of an option, and each bound, once: status 2 and the usage.
refused_options() {
    : >"$work/in"
    run "no arguments" 2 "$usage"
    run "an unknown option" 2 "$usage" --fast "$plugin"
    run "an unknown option of one letter" 2 "$usage" -h
    run "--player-log without its file" 2 "$usage" "$plugin" --player-log
    run "--call-timeout without its value" 2 "$usage" "$plugin" --call-timeout
    run "a third argument" 2 "$usage" "$plugin" "$work/in" "$work/in"
}

refused_bounds() {
    : >"$work/in"
    run "--call-timeout 0" 2 "$timeout_words" --call-timeout 0 "$plugin"
    run "--call-timeout past the longest, 600001" 2 "$timeout_words" --call-timeout 600001 "$plugin"
    run "--call-timeout 4294967296, past 32 bits" 2 "$timeout_words" --call-timeout 4294967296 "$plugin"
    run "--call-timeout -5" 2 "$timeout_words" --call-timeout -5 "$plugin"
    run "--call-timeout 10s" 2 "$timeout_words" --call-timeout 10s "$plugin"
    run "--call-timeout of nothing" 2 "$timeout_words" --call-timeout '' "$plugin"
    also "... with the usage" "$usage"
    printf 'key 41\nexpect answer 0\n' >"$work/in"
    run "--call-timeout 600000, the longest, is taken" 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
        --call-timeout 600000 "$plugin"
}

unusable_files() {
    : >"$work/in"
    run "missing plug-in" 1 "host: cannot load the plug-in $work/none.dll" "$work/none.dll"
    run "a player log that does not exist" 1 "host: --player-log: there is no file" --player-log "$work/none.log" "$plugin"
    mkdir "$work/folder"
    run "a player log that is a folder" 1 "is a folder, not the player's log" --player-log "$work/folder" "$plugin"
    run "a plug-in that is a folder" 1 "host: cannot load the plug-in $work/folder: it is a folder, not a file" \
        "$work/folder"
    run "a script that is a folder" 1 \
        "host: cannot open the script $(windows_path "$work/folder"): it is a folder, not a file" "$plugin" "$work/folder"
    # Paths are made full once, at the start: the host names them so.
    run "missing script" 1 "host: cannot open the script $(windows_path "$work/none.script")" \
        "$plugin" "$work/none.script"
}

# A module that is no plug-in is refused from its bytes, status 2, before
# any of it runs (a program loaded as a DLL would run its own start-up).
no_plugins() {
    printf 'key 37\n' >"$work/in"
    run "a system DLL" 2 "is not a plug-in: it does not export $exports" 'C:\windows\system32\version.dll'
    run "kernel32.dll" 2 "host: C:\windows\system32\kernel32.dll is not a plug-in: it does not export $exports" \
        'C:\windows\system32\kernel32.dll'
    run "the host itself" 2 "host: $host is not a plug-in: it is a program, not a DLL" "$host" "$work/in"
    printf 'key 37\n' >"$work/text.dll"
    run "a text file named .dll" 2 \
        "host: $work/text.dll is not a plug-in: it is no Windows module (it does not start with \"MZ\")" "$work/text.dll"
    : >"$work/empty.dll"
    run "an empty file" 2 "is not a plug-in: it is empty (0 bytes)" "$work/empty.dll"
}

bad_lines() {
    printf 'key 37\npress 1\nkey 99999\r\nfocus\nexpect answer 0\nexpect received +X\n' >"$work/bad.script"
    : >"$work/in"
    run "bad lines are named, the rest runs" 1 'line 2: error: unknown event "press"' "$plugin" "$work/bad.script"
    also "... with the line number and the reason" 'line 3: error: key code "99999" is not a number from 0 to 65535'
    also "... and the good lines still run" "line 4: focus: not in focus (0)"
    also "... an expectation on the player without its log" \
        "line 6: NOT MET: expect received +X: what the player received is known only with --player-log"
    also "... counted in the summary" "host: 2 events; 1 of 2 expectations met; 2 bad lines"
}

standard_input() {
    printf 'key 41\nexpect answer 0\nfunction 0\nexpect answer 0\n' >"$work/in"
    run "a script on standard input, no player running" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
        "$plugin"
    head -c 30000 /dev/urandom >"$work/in"
    run "random bytes on standard input" 1 "bad lines" "$plugin"
}

nothing_checked() {
    : >"$work/in"
    run "an empty script checks nothing: a failure" 1 "host: the script holds no events: nothing was checked" "$plugin"
    printf 'expect answer 0\nfocus\n' >"$work/in"
    run "an expectation before any event" 1 \
        "line 1: error: an expectation before any event: there is nothing to expect of yet" "$plugin"
    printf '# nothing but a comment\nexpect answer 1\n' >"$work/in"
    run "a script with no events and an expectation" 1 "host: 0 events; 0 of 0 expectations met; 1 bad lines" "$plugin"
}

# Bytes, not text: Ctrl-Z ends nothing, NUL is named, a BOM is welcome.
script_bytes() {
    printf '\357\273\277focus\n\032\nfocus\nkey 3\0007\nfocus' >"$work/in"
    run "Ctrl-Z is a bad line, not the end" 1 \
        'line 2: error: a control byte \x1A (Ctrl-Z) at column 1: not a script character; to end the run, type quit' \
        "$plugin"
    also "... the lines after it run" "line 3: focus: not in focus (0)"
    also "... a NUL byte is named" 'line 4: error: a NUL byte (\x00) at column 6'
    also "... a last line without a line end runs" "line 5: focus: not in focus (0)"
    also "... the byte-order mark is accepted" "host: 3 events; 0 of 0 expectations met; 2 bad lines"
    printf 'key 037 0\nexpect answer 0\nquit\nkey 37\n' >"$work/in"
    run "decimal with a leading zero, and quit ends the run" 0 \
        "host: 1 events; 1 of 1 expectations met; 0 bad lines" "$plugin"
    also "... key 037 is key 37" "line 1: key 37 state 0: not taken (0)"
}

# player_refuses NAME STATUS TEXT PLAYER_ARGUMENT...: the player, bounded at
# 30 s, standard input from /dev/null: its status, and TEXT a part of a line
# of its output.
player_refuses() {
    name=$1 status=$2 text=$3
    shift 3
    check_input=/dev/null check_summary=''
    check_command "$name" "$status" "$text" 30 "$wine" run "$player_exe" "$@"
}

# The stand-in player's refusals: each ends at once, before any window.
player_refusals() {
    player_refuses "player: an unknown option" 2 "$player_usage" --fast
    player_refuses "player: --log without its file" 2 "$player_usage" --log
    player_refuses "player: an argument that is no option" 2 "$player_usage" "$work/player.log"
    player_refuses "player: a log it cannot write" 1 "player: cannot write the log file $work/no folder/player.log" \
        --log "$work/no folder/player.log"
}

for group in against_player refused_options refused_bounds unusable_files no_plugins bad_lines standard_input \
    nothing_checked script_bytes player_refusals; do
    side_by_side "$group"
done
side_by_side_done
finish
