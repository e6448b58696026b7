#!/usr/bin/env bats
# An interrupted ./dev (Ctrl-C or TERM to its group, or INT, TERM or HUP to
# its process alone), or one whose child dies or hangs, ends within seconds
# with a word of why, leaves no process behind (no Wine server of the copy's
# build trees, no player.exe), and the next ./dev in the folder starts at
# once. Each interrupt of a demo is three cases, one after another: its
# run's status and words, what it left, the next ./dev. The cases come in
# four shards (bats --filter on their names, tests/dev/CMakeLists.txt), side
# by side in a copy each.
#   COPY= (the environment: a copy of the project, run.sh's)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

files=$BATS_FILE_TMPDIR
log=$COPY/build/win32/demo/player.log

# The demo's scripts, and the shims of the ./dev test cases: cmake and ctest
# first on PATH, which log each run with its time and, for the step named in
# shim.wait, mark that it began and wait there.
setup_file() {
    local tool
    printf 'key 37\nexpect received +X -X\nwait 8000\nkey 37\n' >"$files/slow.script"
    printf 'key 37\nwait 60000\n' >"$files/hung.script"
    mkdir -p "$files/shims"
    printf '%s\n' "$PATH" >"$files/shim.path"
    for tool in cmake ctest; do
        cat >"$files/shims/$tool" <<'EOF_SHIM'
#!/bin/sh
here=$(dirname "$0")/..
tool=$(basename "$0")
echo "$(date +%s%N) $tool $*" >>"$here/shim.log"
wait_at=$(cat "$here/shim.wait" 2>/dev/null)
case "$tool $*" in
"${wait_at:-no step}"*)
    : >"$here/shim.mark"
    exec sleep 60
    ;;
esac
PATH=$(cat "$here/shim.path") exec "$tool" "$@"
EOF_SHIM
        chmod +x "$files/shims/$tool"
    done
}

teardown() {
    [ ! -s "$files/group" ] || kill -KILL "-$(cat "$files/group")" 2>/dev/null || :
    # shellcheck disable=SC2086 # one word a process
    stop_background $background
}

# The processes of the copy still running, after a grace of 5 s.
leftovers() {
    local tries=0 left
    while left=$(processes_in "$COPY") && [ -n "$left" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || break
        sleep 0.1
    done
    printf '%s' "$left"
}

# The copy's players: processes named player.exe that work in the copy. One
# grep over every command line, not a look at each process's files: on a busy
# machine that takes seconds, and the host's wait may run out meanwhile.
copy_players() {
    local cmdline pid
    grep -l 'player\.exe' /proc/[0-9]*/cmdline 2>/dev/null | while read -r cmdline; do
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        case "$(readlink "/proc/$pid/cwd" 2>/dev/null)/" in
        "$COPY"/*) echo "$pid" ;;
        esac
    done
}

# Kills the copy's player, again until none is left (up to 5 s): a process
# seen while Wine starts it may be gone by the time it is killed.
kill_player() {
    local tries=0 players
    while players=$(copy_players) && [ -n "$players" ]; do
        printf '%s\n' "$players" | xargs kill -KILL 2>/dev/null
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || break
        sleep 0.1
    done
}

# started_group: the group of the ./dev just started ($dev), once its shell
# wrote it down.
started_group() {
    wait_for_file "$files/group" 100 || fail "./dev did not start"
    dev=$(cat "$files/group")
}

# demo_case SCRIPT SECONDS ACTION STATUS TEXT: a running ./dev demo, once the
# player has the first key (so after the demo's build, however long that
# took), is done ACTION to; it must exit STATUS and say TEXT. What is left of
# it is written down for the next case (no_process_left).
demo_case() {
    local exited left signal
    rm -f "$log" "$files/group" "$files/group.status" "$files/left"
    # In a process group of its own, as a command typed in a terminal.
    # Its shell outlives ./dev to write down its status (a trap, not an
    # ignored signal, so that ./dev gets the signals as usual; and Ctrl-C,
    # which a command started with & ignores, is let through again).
    # shellcheck disable=SC2016 # expanded by the shell it starts
    setsid env --default-signal=INT,QUIT sh -c 'trap ": interrupted" INT TERM; echo $$ >"$4.new" && mv "$4.new" "$4"
        cd "$1" && DEMO_SCRIPT="$2" DEMO_SECONDS="$3" ./dev demo; echo "dev exit status $?" >"$4.status"' \
        sh "$COPY" "$files/$1.script" "$2" "$files/group" </dev/null >"$files/out" 2>&1 3>&- &
    started_group
    wait_for_log "$log" 'key up X' 1200 "$dev" ||
        fail "$(batslib_decorate "the demo never got going" <"$files/out")"
    case "$3" in
    interrupt) kill -INT "-$dev" ;;
    terminate) kill -TERM "-$dev" ;;
    int-dev | term-dev | hup-dev)
        # ./dev itself, the child of the shell that started it.
        signal=$(echo "${3%-dev}" | tr '[:lower:]' '[:upper:]')
        kill -s "$signal" "$(ps -o pid= --ppid "$dev" | head -n 1)"
        ;;
    kill-player) kill_player ;;
    esac
    wait_gone "$dev" 300 || fail "$(batslib_decorate "./dev still running 30 s later" <"$files/out")"
    exited=$(sed -n 's/^dev exit status //p' "$files/group.status" 2>/dev/null)
    left=$(leftovers)
    printf '%s\n' "$left" >"$files/left"
    run cat "$files/out"
    [ "$exited" = "$4" ] || fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
        batslib_decorate "./dev exited $exited, expected $4")"
    assert_output --partial "$5"
}

# no_process_left: nothing of the last demo_case's ./dev runs (ended here if
# it does).
no_process_left() {
    [ -e "$files/left" ] || fail "the case before this one left no account of its processes"
    if [ -n "$(cat "$files/left")" ]; then
        awk '{ print $1 }' "$files/left" | xargs -r kill -KILL 2>/dev/null
        fail "$(batslib_decorate "processes of ./dev are left" <"$files/left")"
    fi
}

# next_starts: the next ./dev takes the folder at once: a bad option is
# refused with the usage (2), not with the folder busy (3).
next_starts() {
    run_bounded 10 env -C "$COPY" ./dev demo --no-such-option
    assert_status 2
    assert_output --partial "dev: usage:"
}

# test_case MOMENT group|dev SIGNAL STATUS TEXT: a ./dev test of the copy's
# win32 tree (its host_report, which runs the player under Wine) given
# SIGNAL, to its group or to ./dev alone, at MOMENT: while it builds (build),
# as the build turns to the tests (tests), or while a Wine test runs (wine).
# It must exit STATUS saying TEXT, run no cmake or ctest after the signal
# (no part starts), and leave no process, no Wine session and nothing in
# the TMPDIR of its own. The moments are met without timing: the shims'
# mark, or a player of the copy running. Its end is timed from the signal
# (said, not judged: speeds go in benchmarks).
test_case() {
    local tries=0 signalled exited after left temporary sessions
    rm -f "$files/group" "$files/group.status" "$files/shim.log" "$files/shim.mark"
    case "$1" in
    build) echo "cmake --build" >"$files/shim.wait" ;;
    tests) echo "ctest --preset" >"$files/shim.wait" ;;
    *) : >"$files/shim.wait" ;;
    esac
    rm -rf "$files/tmp"
    mkdir "$files/tmp"
    # The build's moment needs a build: a source of the plug-in newer.
    [ "$1" != build ] || touch "$COPY/plugin/"*.cpp
    # shellcheck disable=SC2016 # expanded by the shell it starts
    setsid env --default-signal=INT,QUIT PATH="$files/shims:$PATH" TMPDIR="$files/tmp" sh -c 'trap ": interrupted" INT TERM HUP
        echo $$ >"$2.new" && mv "$2.new" "$2"
        cd "$1" && ./dev test --tests "^host_report\$" win32; echo "dev exit status $?" >"$2.status"' \
        sh "$COPY" "$files/group" </dev/null >"$files/out" 2>&1 3>&- &
    started_group
    while :; do
        if [ "$1" = wine ]; then
            # The player of host_report, the one Wine test, has started.
            [ -z "$(copy_players)" ] || break
        else
            [ ! -e "$files/shim.mark" ] || break
        fi
        tries=$((tries + 1))
        if [ "$tries" -gt 3000 ] || [ -s "$files/group.status" ]; then
            fail "$(batslib_decorate "the moment never came" <"$files/out")"
        fi
        sleep 0.1
    done
    signalled=$(date +%s%N)
    if [ "$2" = group ]; then
        kill "-$3" "-$dev"
    else
        # ./dev itself, the child of the shell that started it.
        kill -s "$3" "$(ps -o pid= --ppid "$dev" | head -n 1)"
    fi
    until [ -s "$files/group.status" ]; do
        [ $(($(date +%s%N) - signalled)) -le 30000000000 ] ||
            fail "$(batslib_decorate "./dev test still running 30 s later" <"$files/out")"
        sleep 0.05
    done
    echo "# ended $((($(date +%s%N) - signalled) / 1000000)) ms after the signal" >&3
    exited=$(sed -n 's/^dev exit status //p' "$files/group.status" 2>/dev/null)
    after=$(awk -v since="$signalled" '$1 > since { $1 = ""; print }' "$files/shim.log" 2>/dev/null)
    left=$(leftovers)
    temporary=$(find "$files/tmp" -mindepth 1 -maxdepth 1 2>/dev/null)
    sessions=$(env -u WINE_SESSION "$COPY/build/win32/wine/wine" status 2>&1)
    rm -rf "$files/tmp"
    run cat "$files/out"
    [ "$exited" = "$4" ] || fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
        batslib_decorate "./dev test exited $exited, expected $4")"
    assert_output --partial "$5"
    [ -z "$after" ] || fail "$(batslib_print_kv_single_or_multi 8 started "$after" |
        batslib_decorate "what started after the interrupt")"
    if [ -n "$left" ]; then
        printf '%s\n' "$left" | awk '{ print $1 }' | xargs -r kill -KILL 2>/dev/null
        fail "$(batslib_print_kv_single_or_multi 8 left "$left" | batslib_decorate "processes of ./dev test are left")"
    fi
    [ "$sessions" = "wine: no session" ] || fail "a Wine session is left: $sessions"
    [ -z "$temporary" ] || fail "$(batslib_print_kv_single_or_multi 8 left "$temporary" |
        batslib_decorate "temporary files are left in its TMPDIR")"
}

# A signal ends a case in about 3 s; the hung host waits out its bound, 6 s,
# and the killed player the script's 8 s.
@test "a host that hangs: exit 1, \"FAILED: the demo did not end within 6 s\"" {
    demo_case hung 6 nothing 1 "FAILED: the demo did not end within 6 s"
}
@test "a host that hangs: no process of it is left" { no_process_left; }
@test "a host that hangs: the next ./dev starts at once" { next_starts; }

@test "Ctrl-C while the host runs: exit 130, \"interrupted (INT)\"" {
    demo_case slow 60 interrupt 130 "interrupted (INT)"
}
@test "Ctrl-C while the host runs: no process of it is left" { no_process_left; }
@test "Ctrl-C while the host runs: the next ./dev starts at once" { next_starts; }

@test "TERM to the whole ./dev while the host runs: exit 143, \"interrupted (TERM)\"" {
    demo_case slow 60 terminate 143 "interrupted (TERM)"
}
@test "TERM to the whole ./dev while the host runs: no process of it is left" { no_process_left; }
@test "TERM to the whole ./dev while the host runs: the next ./dev starts at once" { next_starts; }

@test "the player killed while the host runs: exit 1, \"FAILED: the stand-in player ended before the demo did\"" {
    demo_case slow 60 kill-player 1 "FAILED: the stand-in player ended before the demo did"
}
@test "the player killed while the host runs: no process of it is left" { no_process_left; }
@test "the player killed while the host runs: the next ./dev starts at once" { next_starts; }

@test "INT to the ./dev process alone: exit 130, \"interrupted (INT)\"" {
    demo_case slow 60 int-dev 130 "interrupted (INT)"
}
@test "INT to the ./dev process alone: no process of it is left" { no_process_left; }
@test "INT to the ./dev process alone: the next ./dev starts at once" { next_starts; }

@test "TERM to the ./dev process alone: exit 143, \"interrupted (TERM)\"" {
    demo_case slow 60 term-dev 143 "interrupted (TERM)"
}
@test "TERM to the ./dev process alone: no process of it is left" { no_process_left; }
@test "TERM to the ./dev process alone: the next ./dev starts at once" { next_starts; }

@test "HUP to the ./dev process alone: exit 129, \"interrupted (HUP)\"" {
    demo_case slow 60 hup-dev 129 "interrupted (HUP)"
}
@test "HUP to the ./dev process alone: no process of it is left" { no_process_left; }
@test "HUP to the ./dev process alone: the next ./dev starts at once" { next_starts; }

@test "Ctrl-C to ./dev test while it builds: exit 130; nothing started after, nothing left" {
    test_case build group INT 130 "interrupted (INT)"
}

@test "TERM to the ./dev test process alone as the build turns to the tests: exit 143; nothing started after, nothing left" {
    test_case tests dev TERM 143 "interrupted (TERM)"
}

@test "HUP to the group of ./dev test while a Wine test runs: exit 129; nothing started after, nothing left" {
    test_case wine group HUP 129 "interrupted (HUP)"
}
