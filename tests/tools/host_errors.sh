#!/bin/sh
# The host simulator given what it cannot use: a clear error, the right exit
# status, never a crash.
#   host_errors.sh WINE HOST_EXE PLUGIN_DLL PLAYER_EXE
set -u
# shellcheck source=shell/common.sh
. "$(dirname "$0")/../../shell/common.sh"
wine=$1
host=$2
plugin=$3
player_exe=$4
make_work

# run NAME EXPECTED_STATUS EXPECTED_TEXT HOST_ARGUMENT... ; standard input from $work/in
run() {
    name=$1 status=$2 text=$3
    shift 3
    bounded 30 "$name" "$wine" run "$host" "$@" <"$work/in" >"$work/out" 2>&1
    got=$?
    if [ "$got" -eq 124 ]; then
        fail "$name: still running after 30 s" "$work/out"
    elif [ "$got" -ne "$status" ]; then
        fail "$name: exit status $got, expected $status" "$work/out"
    elif ! grep -qF -- "$text" "$work/out"; then
        fail "$name: no \"$text\" in:" "$work/out"
    elif [ "$got" -eq 0 ] && ! tr -d '\r' <"$work/out" | tail -n 1 | grep -q '^host: [0-9]* events; '; then
        # A pass is a run that reached its summary, never a status alone.
        fail "$name: exit status 0 without the summary as the last line" "$work/out"
    else
        ok "$name"
    fi
}

# also NAME EXPECTED_TEXT: one more line the last run must have written.
also() {
    if grep -qF -- "$2" "$work/out"; then
        ok "$1"
    else
        fail "$1: no \"$2\" in:" "$work/out"
    fi
}

: >"$work/in"
run "no arguments" 2 "usage: host" 
run "unknown option" 2 "usage: host" --fast "$plugin"
run "missing plug-in" 1 "host: cannot load the plug-in $work/none.dll" "$work/none.dll"
run "a player log that does not exist" 1 "host: --player-log: there is no file $work/none.log" \
    --player-log "$work/none.log" "$plugin"
mkdir "$work/folder"
run "a player log that is a folder" 1 "is a folder, not the player's log" --player-log "$work/folder" "$plugin"
# The exports a plug-in must have, in the order the plug-in's header lists
# them, which is the order the host names what is missing.
exports=$(sed -n 's/^ *X(\([A-Za-z]*\)).*/\1/p' "$(dirname "$0")/../../plugin/remote_bridge.h" | sed ':a;N;s/\n/, /;ta')
run "a DLL that is no plug-in" 1 "does not export $exports" 'C:\windows\system32\version.dll'
run "missing script" 1 "host: cannot open the script $work/none.script" "$plugin" "$work/none.script"

printf 'key 37\npress 1\nkey 99999\r\nfocus\nexpect answer 0\nexpect received +X\n' >"$work/bad.script"
run "bad lines are named, the rest runs" 1 'line 2: error: unknown event "press"' "$plugin" "$work/bad.script"
also "... with the line number and the reason" 'line 3: error: key code "99999" is not a number from 0 to 65535'
also "... and the good lines still run" "line 4: focus: not in focus (0)"
also "... an expectation on the player without its log" \
    "line 6: NOT MET: expect received +X: what the player received is known only with --player-log"
also "... counted in the summary" "host: 2 events; 1 of 2 expectations met; 2 bad lines"

printf 'key 41\nexpect answer 0\nfunction 0\nexpect answer 0\n' >"$work/in"
run "a script on standard input, no player running" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
    "$plugin"

head -c 30000 /dev/urandom >"$work/in"
run "random bytes on standard input" 1 "bad lines" "$plugin"

: >"$work/in"
run "an empty script checks nothing: a failure" 1 "host: the script holds no events: nothing was checked" "$plugin"
printf 'expect answer 0\nfocus\n' >"$work/in"
run "an expectation before any event" 1 \
    "line 1: error: an expectation before any event: there is nothing to expect of yet" "$plugin"
printf '# nothing but a comment\nexpect answer 1\n' >"$work/in"
run "a script with no events and an expectation" 1 "host: 0 events; 0 of 0 expectations met; 1 bad lines" "$plugin"

# Bytes, not text: Ctrl-Z ends nothing, NUL is named, a BOM is welcome.
printf '\357\273\277focus\n\032\nfocus\nkey 3\0007\nfocus' >"$work/in"
run "Ctrl-Z is a bad line, not the end" 1 \
    'line 2: error: a control byte \x1A (Ctrl-Z) at column 1: not a script character; to end the run, type quit' "$plugin"
also "... the lines after it run" "line 3: focus: not in focus (0)"
also "... a NUL byte is named" 'line 4: error: a NUL byte (\x00) at column 6'
also "... a last line without a line end runs" "line 5: focus: not in focus (0)"
also "... the byte-order mark is accepted" "host: 3 events; 0 of 0 expectations met; 2 bad lines"
printf 'key 037 0\nexpect answer 0\nquit\nkey 37\n' >"$work/in"
run "decimal with a leading zero, and quit ends the run" 0 \
    "host: 1 events; 1 of 1 expectations met; 0 bad lines" "$plugin"
also "... key 037 is key 37" "line 1: key 37 state 0: not taken (0)"

# Against a running player: each run credits an event with what came after
# its own mark, never with an earlier run's lines or the player's start-up.
start_player "$wine" "$player_exe" "$work/player.log" || exit 1
printf 'key 44\nexpect received nothing\nkey 37\nexpect received +X -X\n' >"$work/in"
run "a run against the player" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
    --player-log "$work/player.log" "$plugin"
run "... a second run against the same player" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
    --player-log "$work/player.log" "$plugin"
printf 'key 44\nexpect received +X -X\n' >"$work/in"
run "... a key that posts nothing gets nothing from earlier runs" 1 \
    "line 2: NOT MET: expect received +X -X: item 1 should be +X, was nothing more" --player-log "$work/player.log" "$plugin"

finish
