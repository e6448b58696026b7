#!/bin/sh
# The host simulator given what it cannot use: a clear error, the right exit
# status, never a crash.
#   host_errors.sh WINE HOST_EXE PLUGIN_DLL
set -u
wine=$1
host=$2
plugin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME EXPECTED_STATUS EXPECTED_TEXT HOST_ARGUMENT... ; standard input from $work/in
run() {
    name=$1 status=$2 text=$3
    shift 3
    "$wine" run "$host" "$@" <"$work/in" >"$work/out" 2>&1
    got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL  $name: exit status $got, expected $status"
        sed 's/^/      | /' "$work/out" | tail -n 5
        failures=$((failures + 1))
    elif ! grep -qF -- "$text" "$work/out"; then
        echo "FAIL  $name: no \"$text\" in:"
        sed 's/^/      | /' "$work/out" | tail -n 5
        failures=$((failures + 1))
    else
        echo "ok    $name"
    fi
}

: >"$work/in"
run "no arguments" 2 "usage: host" 
run "unknown option" 2 "usage: host" --fast "$plugin"
run "missing plug-in" 1 "host: cannot load the plug-in $work/none.dll" "$work/none.dll"
run "a DLL that is no plug-in" 1 \
    "does not export WhatKeysDoYouWant, EnumerateProgrammableFunction, Configure, AreYouInFocus, HandleKey" \
    'C:\windows\system32\version.dll'
run "missing script" 1 "host: cannot open the script $work/none.script" "$plugin" "$work/none.script"

printf 'key 37\npress 1\nkey 99999\r\nfocus\nexpect answer 0\nexpect received +X\n' >"$work/bad.script"
run "bad lines are named, the rest runs" 1 'line 2: error: unknown event "press"' "$plugin" "$work/bad.script"
run "... with the line number and the reason" 1 \
    'line 3: error: key code "99999" is not a number from 0 to 65535' "$plugin" "$work/bad.script"
run "... and the good lines still run" 1 "line 4: focus: not in focus (0)" "$plugin" "$work/bad.script"
run "... an expectation on the player without its log" 1 \
    "line 6: NOT MET: expect received +X: what the player received is known only with --player-log" \
    "$plugin" "$work/bad.script"
run "... counted in the summary" 1 "host: 2 events; 1 of 2 expectations met; 2 bad lines" "$plugin" "$work/bad.script"

printf 'key 41\nexpect answer 0\nfunction 0\nexpect answer 0\n' >"$work/in"
run "a script on standard input, no player running" 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" \
    "$plugin"

head -c 30000 /dev/urandom >"$work/in"
run "random bytes on standard input" 1 "bad lines" "$plugin"

[ "$failures" -eq 0 ]
