#!/bin/sh
# One ./dev in a folder at a time: a second one, started while the first
# works, names it and how to end it, and stops with status 3; so does one
# that finds the lock held by a process that is not a ./dev, naming that
# process. Once the holder has gone, the next ./dev starts at once.
#   lock.sh COPY   (a copy of the project)
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
copy=$1
make_work
log="$copy/build/win32/demo/player.log"
printf 'key 37\nwait 60000\n' >"$work/hung.script"

# The checks run in the copy (check_command runs its command where it is).
cd "$copy" || exit 1

# A first ./dev that works for a while: a demo whose host waits. In a
# session of its own, so that it and all it started can be ended together.
rm -f "$log"
# shellcheck disable=SC2016 # expanded by the shell it starts
setsid sh -c 'cd "$1" && DEMO_SCRIPT="$2" DEMO_SECONDS=300 exec ./dev demo' sh "$copy" "$work/hung.script" \
    </dev/null >"$work/first" 2>&1 &
first=$!
# shellcheck disable=SC2016 # expanded at exit
at_exit 'kill -KILL "-$first" 2>/dev/null'
if wait_for_log "$log" 'key up X' 3000 "$first"; then
    check_command "a second ./dev while one works" 3 "another ./dev is working in this folder: ./dev demo
kill -INT $first" 30 ./dev demo
    # The advice, as written: INT to that process alone (started in the
    # background of a script, it was given INT ignored) ends it within
    # seconds, says so, and lets go of the folder.
    kill -INT "$first"
    if ! wait_gone "$first" 150; then
        fail "... kill -INT $first: ./dev still running 15 s later" "$work/first"
    else
        advice=0
        wait "$first" || advice=$?
        if [ "$advice" -eq 130 ] && grep -qF "dev: demo: interrupted (INT)" "$work/first" &&
            flock -n "$copy/build/dev.lock" true; then
            ok "... kill -INT $first ends it: status 130, \"interrupted (INT)\", the folder free"
        else
            fail "... kill -INT $first: status $advice, expected 130, \"interrupted (INT)\" and the folder free" "$work/first"
        fi
    fi
else
    fail "the first ./dev demo never got going" "$work/first"
fi
kill -TERM "-$first" 2>/dev/null
wait "$first" 2>/dev/null

# The lock held by something else: one process, its descriptor on the lock,
# taken once the first ./dev has let go.
(
    exec 9>>"$copy/build/dev.lock"
    flock -w 20 9 && exec sleep 60
) &
holder=$!
# shellcheck disable=SC2016 # expanded at exit
at_exit 'kill "$holder" 2>/dev/null'
tries=0
while flock -n "$copy/build/dev.lock" true || [ "$(command_of "$holder")" != "sleep 60" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || break
    sleep 0.1
done
if [ "$tries" -gt 200 ]; then
    fail "the lock was never taken by a process of this check: $(command_of "$holder")"
else
    check_command "a ./dev while something else holds the lock" 3 "build/dev.lock is held, but not by a ./dev: the last ./dev has ended
the processes holding it: $holder (sleep 60)" 30 ./dev demo
    # That process alone: not the refusing ./dev, nor what it runs to look.
    named=$(sed -n '/the processes holding it:/,/^dev: end them/p' "$work/out")
    [ "$named" = "dev: the processes holding it: $holder (sleep 60)
dev: end them (kill PID), then run ./dev again" ] || fail "... it names other processes too" "$work/out"
fi
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

check_command "the next ./dev starts at once: its usage" 2 "dev: usage:" 10 ./dev release --no-such-option
finish
