#!/usr/bin/env bats
# ./dev works in any folder: the copy given lies in a folder whose path holds
# spaces, letters beyond ASCII and what a shell would run. Its demo passes,
# its build is incremental, its Wine sessions start and end as they should,
# and a demo that cannot be met fails. The cases run one after another, in
# the copy: the demo's build and Wine prefix serve those after it. (What
# ./dev refuses at its start, in such a folder: any_folder_start.bats.)
#   COPY= (the environment: a copy of the project, run.sh's)
# shellcheck disable=SC2016 # the scripts of the shells the cases start
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

wine=$COPY/build/win32/wine/wine

setup_file() {
    case "$COPY" in
    *' '*) ;;
    *) fail "the copy's path holds no space: $COPY" ;;
    esac
}

setup() {
    # The cases' ./dev runs in the copy.
    cd "$COPY" || return 1
    work=$BATS_TEST_TMPDIR
}

# servers: the wineservers of the copy's prefix, as "PID COMMAND" lines.
servers() {
    processes_in "$COPY/build/win32/wine" | grep wineserver
}

@test "./dev help names ./dev demo" {
    dev_case 0 "./dev demo" 10 ./dev help
}

@test "... and ends with a line end" {
    ./dev help >"$work/help" 2>&1 </dev/null
    [ "$(tail -c 1 "$work/help" | od -An -c | tr -d ' ')" = '\n' ] ||
        fail "$(batslib_decorate "./dev help does not end with a line end" <"$work/help")"
}

@test "./dev demo: every event had the answer" {
    dev_case 0 "demo: every event had the answer" 240 ./dev demo
}

@test "... through the Wine wrapper's own status" {
    dev_case 0 "wine: no session" 10 build/win32/wine/wine status
}

# The demo's build is kept, headers and all: Ninja reads the dependency
# files written in this folder, so the next build builds nothing. The
# compiler cache writes them with relative paths, so the plug-in's objects
# are compiled again without it: those files are the compiler's own, made
# readable by cmake/relative_deps.sh.
@test "... and a second build builds nothing, each header of the plug-in a dependency" {
    run sh -c 'ninja -C build/win32 -t clean remotebridge && CCACHE_DISABLE=1 ninja -C build/win32 remotebridge' 3>&-
    assert_success
    run ninja -C build/win32 -n remotebridge host player
    assert_success
    assert_line 'ninja: no work to do.'
    run ninja -C build/win32 -t deps
    assert_success
    assert_line --regexp '^    (\.\./)*plugin/player_classes\.h$'
}

# The Wine wrapper, on the prefix the demo made: each case a shell whose
# first word is the wrapper, bounded.
@test "a stop by a child of the session's owner ends it" {
    dev_case 0 "wine: no session" 60 sh -c '"$0" start && timeout 20 "$0" stop && "$0" status' "$wine"
}

@test "a stop given a word it does not take" {
    dev_case 2 "usage: " 60 sh -c '"$0" stop --now' "$wine"
}

@test "a program under WINEDEBUG=+all is quiet" {
    dev_case 0 "WINEDEBUG is -all" 60 \
        sh -c '"$0" start && WINEDEBUG=+all "$0" run cmd /c echo WINEDEBUG is %WINEDEBUG% 2>&1; "$0" stop' "$wine"
    # A line from cmd, none from Wine.
    [ "$(printf '%s\n' "$output" | grep -c .)" -le 1 ] ||
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" | batslib_decorate "it wrote Wine's own lines")"
}

# stop --force from outside ends a session whose owner lives, server and all.
@test "stop --force from outside ends a session whose owner lives, its wineserver too" {
    local tries=0 left
    setsid sh -c '"$0" start && : >"$1" && exec sleep 60' "$wine" "$work/held" </dev/null >/dev/null 2>&1 3>&- &
    ended_after_case $!
    until [ -e "$work/held" ] || [ "$tries" -gt 600 ] || ! kill -0 "$!" 2>/dev/null; do
        tries=$((tries + 1))
        sleep 0.1
    done
    [ -e "$work/held" ] || fail "the holder's session did not start within 60 s"
    dev_case 0 "wine: no session" 30 sh -c '"$0" stop --force && "$0" status' "$wine"
    left=$(servers) || :
    [ -z "$left" ] || fail "its wineserver still runs: $left"
}

# A session whose owner has exited: status says so, and the next start ends
# its server before it starts its own. (Started by a shell that then exits:
# that shell is the session's owner.)
@test "a session's start" {
    dev_case 0 "" 60 sh -c '"$0" start' "$wine"
}

@test "a session left by an owner that exited: status says the next start ends it" {
    dev_case 0 "which has exited; the next start ends it" 20 "$wine" status
}

# Each server by its identity, taken before: once ended it may linger as a
# zombie until its parent reaps it, and its number may be given again.
@test "... the next start ends its wineserver" {
    local stale server
    stale=$(servers | while read -r server _; do identity "$server"; done)
    [ -n "$stale" ] || fail "the session left no wineserver to end"
    dev_case 0 "wine: ending the session left by process" 60 sh -c '"$0" start && "$0" stop' "$wine"
    while read -r server; do
        ! alive "$server" || fail "its wineserver ${server%% *} still runs"
    done <<<"$stale"
}

# A demo whose script asks for what the plug-in does not do: its verdict is
# the script's, not the run's.
@test "a demo whose script cannot be met fails, by its NOT MET line" {
    printf 'key 37\nexpect received +Z -Z\n' >"$work/unmet.script"
    dev_case 1 "demo: FAILED (status 1): see above the lines marked NOT MET" 120 \
        env DEMO_SCRIPT="$work/unmet.script" ./dev demo
    assert_output --partial 'NOT MET: expect received +Z -Z'
    refute_output --partial 'every event had the answer'
}
