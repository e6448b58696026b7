#!/bin/sh
# An interrupted ./dev (Ctrl-C or TERM to its group, or INT, TERM or HUP to
# its process alone), or one whose child dies or hangs, ends within seconds
# with a word of why, leaves no process behind (no Wine server of the copy's
# build trees, no player.exe), and the next ./dev in the folder starts at
# once.
#   interrupts.sh COPY [SHARD/SHARDS]   (a copy of the project; with
#       SHARD/SHARDS, as 0/4, only the cases whose
#       number counted from 0 leaves SHARD over when divided by SHARDS: the
#       shards side by side, each in a copy of its own, run every case once)
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
copy=$1
shard=${2:-0/1}
make_work
log="$copy/build/win32/demo/player.log"
printf 'key 37\nexpect received +X -X\nwait 8000\nkey 37\n' >"$work/slow.script"
printf 'key 37\nwait 60000\n' >"$work/hung.script"

# What each case does to a running ./dev demo, once the player has the
# first key (so after the demo's build, however long that took); what ./dev
# must then exit with and say. A signal ends a case in about 3 s; the hung
# host waits out its bound, 6 s, and the killed player the script's 8 s. In
# this order, dealt out to four shards by number, the killed player has a
# shard alone and the hung host shares one with a signal.
#   name | demo script | demo bound (s) | what is done | status | text
cases='a host that hangs|hung|6|nothing|1|FAILED: the demo did not end within 6 s
Ctrl-C while the host runs|slow|60|interrupt|130|interrupted (INT)
TERM to the whole ./dev while the host runs|slow|60|terminate|143|interrupted (TERM)
the player killed while the host runs|slow|60|kill-player|1|FAILED: the stand-in player ended before the demo did
INT to the ./dev process alone|slow|60|int-dev|130|interrupted (INT)
TERM to the ./dev process alone|slow|60|term-dev|143|interrupted (TERM)
HUP to the ./dev process alone|slow|60|hup-dev|129|interrupted (HUP)
Ctrl-C to ./dev test while it builds|group|INT|test-build|130|interrupted (INT)
TERM to the ./dev test process alone as the build turns to the tests|dev|TERM|test-tests|143|interrupted (TERM)
HUP to the group of ./dev test while a Wine test runs|group|HUP|test-wine|129|interrupted (HUP)'

# The processes of the copy still running, after a grace of 5 s.
leftovers() {
    tries=0
    while left=$(processes_in "$copy") && [ -n "$left" ]; do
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
    grep -l 'player\.exe' /proc/[0-9]*/cmdline 2>/dev/null | while read -r cmdline; do
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        case "$(readlink "/proc/$pid/cwd" 2>/dev/null)/" in
        "$copy"/*) echo "$pid" ;;
        esac
    done
}

# Kills the copy's player, again until none is left (up to 5 s): a process
# seen while Wine starts it may be gone by the time it is killed.
kill_player() {
    tries=0
    while players=$(copy_players) && [ -n "$players" ]; do
        printf '%s\n' "$players" | xargs kill -KILL 2>/dev/null
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || break
        sleep 0.1
    done
}

run_case() { # name script seconds action status text
    : >"$work/out"
    rm -f "$log"
    # In a process group of its own, as a command typed in a terminal.
    # Its shell outlives ./dev to write down its status (a trap, not an
    # ignored signal, so that ./dev gets the signals as usual; and Ctrl-C,
    # which a command started with & ignores, is let through again).
    rm -f "$work/group" "$work/status"
    # shellcheck disable=SC2016 # expanded by the shell it starts
    setsid env --default-signal=INT,QUIT sh -c 'trap ": interrupted" INT TERM; echo $$ >"$4.new" && mv "$4.new" "$4"
        cd "$1" && DEMO_SCRIPT="$2" DEMO_SECONDS="$3" ./dev demo; echo "dev exit status $?" >"$4.status"' \
        sh "$copy" "$work/$2.script" "$3" "$work/group" </dev/null >"$work/out" 2>&1 &
    tries=0
    until [ -s "$work/group" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { fail "$1: ./dev did not start"; return; }
        sleep 0.1
    done
    dev=$(cat "$work/group")
    if ! wait_for_log "$log" 'key up X' 1200 "$dev"; then
        fail "$1: the demo never got going" "$work/out"
        kill -KILL "-$dev" 2>/dev/null
        return
    fi
    case "$4" in
    interrupt) kill -INT "-$dev" ;;
    terminate) kill -TERM "-$dev" ;;
    int-dev | term-dev | hup-dev)
        # ./dev itself, the child of the shell that started it.
        signal=$(echo "${4%-dev}" | tr '[:lower:]' '[:upper:]')
        kill -s "$signal" "$(ps -o pid= --ppid "$dev" | head -n 1)"
        ;;
    kill-player) kill_player ;;
    esac
    if ! wait_gone "$dev" 300; then
        fail "$1: ./dev still running 30 s later" "$work/out"
        kill -KILL "-$dev" 2>/dev/null
    fi
    status=$(sed -n 's/^dev exit status //p' "$work/group.status" 2>/dev/null)
    left=$(leftovers)
    if [ "$status" != "$5" ]; then
        fail "$1: ./dev exited $status, expected $5" "$work/out"
    elif ! grep -qF -- "$6" "$work/out"; then
        fail "$1: ./dev did not say \"$6\"" "$work/out"
    else
        ok "$1: exit $status, \"$6\""
    fi
    if [ -n "$left" ]; then
        printf '%s\n' "$left" >"$work/left"
        fail "$1: processes of ./dev are left" "$work/left"
        printf '%s\n' "$left" | awk '{ print $1 }' | xargs -r kill -KILL 2>/dev/null
    else
        ok "$1: no process of it is left"
    fi
    # The next ./dev takes the folder at once: a bad option is refused with
    # the usage (2), not with the folder busy (3).
    check_command "$1: the next ./dev starts at once" 2 "dev: usage:" 10 env -C "$copy" ./dev demo --no-such-option
}

# A ./dev test of the copy's win32 tree (its host_report, which runs the
# player under Wine), Ctrl-C to its group at three moments: while it builds,
# as the build turns to the tests, and while a Wine test runs. Its end is
# timed from the signal (said, not judged: speeds go in benchmarks); it must
# be interrupted (130), run no cmake or ctest after the signal (no part
# starts), and leave no process, no Wine session and nothing in the TMPDIR
# of its own. The moments are met without timing: cmake and ctest are shims
# first on PATH that log each run with its time and, for the step named in
# shim.wait, mark that it began and wait there; the Wine test's moment is a
# player of the copy running.
shims=$work/shims
mkdir -p "$shims"
printf '%s\n' "$PATH" >"$work/shim.path"
for tool in cmake ctest; do
    cat >"$shims/$tool" <<'EOF_SHIM'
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
    chmod +x "$shims/$tool"
done

run_test_case() { # name moment group|dev signal status text
    rm -f "$work/group" "$work/group.status" "$work/shim.log" "$work/shim.mark"
    case "$2" in
    build) echo "cmake --build" >"$work/shim.wait" ;;
    tests) echo "ctest --preset" >"$work/shim.wait" ;;
    *) : >"$work/shim.wait" ;;
    esac
    rm -rf "$work/tmp"
    mkdir "$work/tmp"
    # The build's moment needs a build: a source of the plug-in newer.
    [ "$2" != build ] || touch "$copy/plugin/"*.cpp
    # shellcheck disable=SC2016 # expanded by the shell it starts
    setsid env --default-signal=INT,QUIT PATH="$shims:$PATH" TMPDIR="$work/tmp" sh -c 'trap ": interrupted" INT TERM HUP
        echo $$ >"$2.new" && mv "$2.new" "$2"
        cd "$1" && ./dev test --tests "^host_report\$" win32; echo "dev exit status $?" >"$2.status"' \
        sh "$copy" "$work/group" </dev/null >"$work/out" 2>&1 &
    tries=0
    until [ -s "$work/group" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { fail "$1: ./dev did not start"; return; }
        sleep 0.1
    done
    dev=$(cat "$work/group")
    tries=0
    while :; do
        if [ "$2" = wine ]; then
            # The player of host_report, the one Wine test, has started.
            [ -z "$(copy_players)" ] || break
        else
            [ ! -e "$work/shim.mark" ] || break
        fi
        tries=$((tries + 1))
        if [ "$tries" -gt 3000 ] || [ -s "$work/group.status" ]; then
            fail "$1: the moment never came" "$work/out"
            kill -KILL "-$dev" 2>/dev/null
            return
        fi
        sleep 0.1
    done
    signalled=$(date +%s%N)
    if [ "$3" = group ]; then
        kill "-$4" "-$dev"
    else
        # ./dev itself, the child of the shell that started it.
        kill -s "$4" "$(ps -o pid= --ppid "$dev" | head -n 1)"
    fi
    until [ -s "$work/group.status" ]; do
        if [ $(($(date +%s%N) - signalled)) -gt 30000000000 ]; then
            fail "$1: ./dev test still running 30 s later" "$work/out"
            kill -KILL "-$dev" 2>/dev/null
            break
        fi
        sleep 0.05
    done
    ended=$((($(date +%s%N) - signalled) / 1000000))
    status=$(sed -n 's/^dev exit status //p' "$work/group.status" 2>/dev/null)
    after=$(awk -v since="$signalled" '$1 > since { $1 = ""; print }' "$work/shim.log" 2>/dev/null)
    left=$(leftovers)
    temporary=$(find "$work/tmp" -mindepth 1 -maxdepth 1 2>/dev/null)
    sessions=$(env -u WINE_SESSION "$copy/build/win32/wine/wine" status 2>&1)
    if [ "$status" != "$5" ] || ! grep -qF "$6" "$work/out"; then
        fail "$1: ./dev test exited $status, expected $5 and \"$6\"" "$work/out"
    elif [ -n "$after" ]; then
        printf '%s\n' "$after" >"$work/after"
        fail "$1: what started after the interrupt" "$work/after"
    elif [ -n "$left" ]; then
        printf '%s\n' "$left" >"$work/left"
        fail "$1: processes of ./dev test are left" "$work/left"
        printf '%s\n' "$left" | awk '{ print $1 }' | xargs -r kill -KILL 2>/dev/null
    elif [ "$sessions" != "wine: no session" ]; then
        fail "$1: a Wine session is left: $sessions"
    elif [ -n "$temporary" ]; then
        printf '%s\n' "$temporary" >"$work/temporary"
        fail "$1: temporary files are left in its TMPDIR" "$work/temporary"
    else
        ok "$1: exit $status in $ended ms; nothing started after, nothing left"
    fi
    rm -rf "$work/tmp"
}

number=0
ran=0
while IFS='|' read -r name script seconds action status text; do
    number=$((number + 1))
    [ $(((number - 1) % ${shard#*/})) -eq "${shard%/*}" ] || continue
    ran=$((ran + 1))
    case "$action" in
    test-*) run_test_case "$name" "${action#test-}" "$script" "$seconds" "$status" "$text" ;;
    *) run_case "$name" "$script" "$seconds" "$action" "$status" "$text" ;;
    esac
done <<EOF_CASES
$cases
EOF_CASES
# A shard that ran no case has checked nothing.
[ "$ran" -gt 0 ] || fail "the shard $shard of the $number cases holds none"
finish
