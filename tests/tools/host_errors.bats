#!/usr/bin/env bats
# The host simulator given what it cannot use: a clear error, the right exit
# status, never a crash. The cases run side by side (bats --jobs), each in a
# folder and on a Wine desktop of its own.
#   WINE_SCRIPT= HOST= PLUGIN= PLAYER_PROGRAM= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/host.bash
. "$BATS_TEST_DIRNAME/../bats/host.bash"

project=$BATS_TEST_DIRNAME/../..
usage="usage: $(sed -n 's/^const char kHostUsage\[\] = "\(.*\)";$/\1/p' "$project/tools/host/host_usage.h")"
timeout_words="host: --call-timeout needs milliseconds, from 1 to 600000"
# The exports a plug-in must have, in the order the plug-in's header lists
# them, which is the order the host names what is missing.
exports=$(sed -n 's/^ *X(\([A-Za-z]*\)).*/\1/p' "$project/plugin/remote_bridge.h" | sed ':a;N;s/\n/, /;ta')
player_usage="usage: $(sed -n 's/^const char kPlayerUsage\[\] = "\(.*\)";$/\1/p' "$project/tools/player/player_usage.h")"

setup() {
    own_desktop
    work=$BATS_TEST_TMPDIR
    input=$work/in
    : >"$input"
}

# Against a running player (the longest case, so it comes first): each run
# credits an event with what came after its own mark, never with an earlier
# run's lines or the player's start-up.
@test "runs against one player: each credited with what came after its own mark" {
    start_seen_player "$work/player.log"
    printf 'key 44\nexpect received nothing\nkey 37\nexpect received +X -X\n' >"$input"
    host_run 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" --player-log "$work/player.log" "$PLUGIN"
    # A second run against the same player.
    host_run 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" --player-log "$work/player.log" "$PLUGIN"
    # A key that posts nothing gets nothing from earlier runs.
    printf 'key 44\nexpect received +X -X\n' >"$input"
    host_run 1 "line 2: NOT MET: expect received +X -X: item 1 should be +X, was nothing more" \
        --player-log "$work/player.log" "$PLUGIN"
}

# Each refusal of an option, and each bound, once: status 2 and the usage.
@test "no arguments: refused with the usage" {
    host_run 2 "$usage"
}

@test "an unknown option: refused with the usage" {
    host_run 2 "$usage" --fast "$PLUGIN"
}

@test "an unknown option of one letter: refused with the usage" {
    host_run 2 "$usage" -h
}

@test "--player-log without its file: refused with the usage" {
    host_run 2 "$usage" "$PLUGIN" --player-log
}

@test "--call-timeout without its value: refused with the usage" {
    host_run 2 "$usage" "$PLUGIN" --call-timeout
}

@test "a third argument: refused with the usage" {
    host_run 2 "$usage" "$PLUGIN" "$input" "$input"
}

@test "--call-timeout 0 is refused, named" {
    host_run 2 "$timeout_words" --call-timeout 0 "$PLUGIN"
}

@test "--call-timeout past the longest, 600001, is refused, named" {
    host_run 2 "$timeout_words" --call-timeout 600001 "$PLUGIN"
}

@test "--call-timeout 4294967296, past 32 bits, is refused, named" {
    host_run 2 "$timeout_words" --call-timeout 4294967296 "$PLUGIN"
}

@test "--call-timeout -5 is refused, named" {
    host_run 2 "$timeout_words" --call-timeout -5 "$PLUGIN"
}

@test "--call-timeout 10s is refused, named" {
    host_run 2 "$timeout_words" --call-timeout 10s "$PLUGIN"
}

@test "--call-timeout of nothing is refused, named, with the usage" {
    host_run 2 "$timeout_words" --call-timeout '' "$PLUGIN"
    assert_output --partial "$usage"
}

@test "--call-timeout 600000, the longest, is taken" {
    printf 'key 41\nexpect answer 0\n' >"$input"
    host_run 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" --call-timeout 600000 "$PLUGIN"
}

@test "a missing plug-in: named" {
    host_run 1 "host: cannot load the plug-in $work/none.dll" "$work/none.dll"
}

@test "a player log that does not exist: named" {
    host_run 1 "host: --player-log: there is no file" --player-log "$work/none.log" "$PLUGIN"
}

@test "a player log that is a folder: named" {
    mkdir "$work/folder"
    host_run 1 "is a folder, not the player's log" --player-log "$work/folder" "$PLUGIN"
}

@test "a plug-in that is a folder: named" {
    mkdir "$work/folder"
    host_run 1 "host: cannot load the plug-in $work/folder: it is a folder, not a file" "$work/folder"
}

@test "a script that is a folder: named by its full path" {
    mkdir "$work/folder"
    host_run 1 "host: cannot open the script $(windows_path "$work/folder"): it is a folder, not a file" \
        "$PLUGIN" "$work/folder"
}

# Paths are made full once, at the start: the host names them so.
@test "a missing script: named by its full path" {
    host_run 1 "host: cannot open the script $(windows_path "$work/none.script")" "$PLUGIN" "$work/none.script"
}

# A module that is no plug-in is refused from its bytes, status 2, before
# any of it runs (a program loaded as a DLL would run its own start-up).
@test "a system DLL is no plug-in: refused, its missing exports named" {
    printf 'key 37\n' >"$input"
    host_run 2 "is not a plug-in: it does not export $exports" 'C:\windows\system32\version.dll'
}

@test "kernel32.dll is no plug-in: refused, its missing exports named" {
    printf 'key 37\n' >"$input"
    host_run 2 "host: C:\windows\system32\kernel32.dll is not a plug-in: it does not export $exports" \
        'C:\windows\system32\kernel32.dll'
}

@test "the host itself is no plug-in: refused as a program" {
    printf 'key 37\n' >"$input"
    host_run 2 "host: $HOST is not a plug-in: it is a program, not a DLL" "$HOST" "$input"
}

@test "a text file named .dll is no plug-in: refused as no Windows module" {
    printf 'key 37\n' >"$input"
    printf 'key 37\n' >"$work/text.dll"
    host_run 2 "host: $work/text.dll is not a plug-in: it is no Windows module (it does not start with \"MZ\")" \
        "$work/text.dll"
}

@test "an empty file is no plug-in: refused as empty" {
    printf 'key 37\n' >"$input"
    : >"$work/empty.dll"
    host_run 2 "is not a plug-in: it is empty (0 bytes)" "$work/empty.dll"
}

@test "bad lines are named, with the line and the reason, counted; the good lines still run" {
    printf 'key 37\npress 1\nkey 99999\r\nfocus\nexpect answer 0\nexpect received +X\n' >"$work/bad.script"
    host_run 1 'line 2: error: unknown event "press"' "$PLUGIN" "$work/bad.script"
    assert_output --partial 'line 3: error: key code "99999" is not a number from 0 to 65535'
    assert_output --partial "line 4: focus: not in focus (0)"
    # An expectation on the player without its log.
    assert_output --partial \
        "line 6: NOT MET: expect received +X: what the player received is known only with --player-log"
    assert_output --partial "host: 2 events; 1 of 2 expectations met; 2 bad lines"
}

@test "a script on standard input, no player running, passes" {
    printf 'key 41\nexpect answer 0\nfunction 0\nexpect answer 0\n' >"$input"
    host_run 0 "host: 2 events; 2 of 2 expectations met; 0 bad lines" "$PLUGIN"
}

@test "random bytes on standard input are bad lines" {
    head -c 30000 /dev/urandom >"$input"
    host_run 1 "bad lines" "$PLUGIN"
}

@test "an empty script checks nothing: a failure" {
    host_run 1 "host: the script holds no events: nothing was checked" "$PLUGIN"
}

@test "an expectation before any event is a bad line" {
    printf 'expect answer 0\nfocus\n' >"$input"
    host_run 1 "line 1: error: an expectation before any event: there is nothing to expect of yet" "$PLUGIN"
}

@test "a script with no events and an expectation fails" {
    printf '# nothing but a comment\nexpect answer 1\n' >"$input"
    host_run 1 "host: 0 events; 0 of 0 expectations met; 1 bad lines" "$PLUGIN"
}

# Bytes, not text: Ctrl-Z ends nothing, NUL is named, a BOM is welcome.
@test "Ctrl-Z is a bad line, not the end; a NUL is named; a BOM and a last line without its end are taken" {
    printf '\357\273\277focus\n\032\nfocus\nkey 3\0007\nfocus' >"$input"
    host_run 1 \
        'line 2: error: a control byte \x1A (Ctrl-Z) at column 1: not a script character; to end the run, type quit' \
        "$PLUGIN"
    assert_output --partial "line 3: focus: not in focus (0)"
    assert_output --partial 'line 4: error: a NUL byte (\x00) at column 6'
    assert_output --partial "line 5: focus: not in focus (0)"
    assert_output --partial "host: 3 events; 0 of 0 expectations met; 2 bad lines"
}

@test "decimal with a leading zero is taken, and quit ends the run" {
    printf 'key 037 0\nexpect answer 0\nquit\nkey 37\n' >"$input"
    host_run 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "$PLUGIN"
    assert_output --partial "line 1: key 37 state 0: not taken (0)"
}

# player_refuses STATUS TEXT ARG...: the player with the args, bounded at 30
# s: it exits STATUS at once, before any window, and prints TEXT.
player_refuses() {
    local expected=$1 text=$2
    shift 2
    run_bounded 30 "$WINE_SCRIPT" run "$PLAYER_PROGRAM" "$@"
    assert_status "$expected"
    assert_output --partial "$text"
}

@test "player: an unknown option is refused with the usage" {
    player_refuses 2 "$player_usage" --fast
}

@test "player: --log without its file is refused with the usage" {
    player_refuses 2 "$player_usage" --log
}

@test "player: an argument that is no option is refused with the usage" {
    player_refuses 2 "$player_usage" "$work/player.log"
}

@test "player: a log it cannot write is named" {
    player_refuses 1 "player: cannot write the log file $work/no folder/player.log" --log "$work/no folder/player.log"
}
