#!/bin/sh
# A crash ends what crashed within seconds, says so, and leaves no player
# behind.
#   crash_checks.sh WINE HOST_EXE CRASHING_PLUGIN_DLL CRASH_PROBE_EXE
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
wine=$1
host=$2
crashing=$3
probe=$4
# Seconds, not minutes, with room for a loaded machine.
bound=30
make_work

# run_bounded COMMAND...: runs with the bound, standard input from $work/in;
# 124 is a hang.
run_bounded() {
    bounded "$bound" "$1" "$@" <"$work/in" >"$work/out" 2>&1
}

# The crash named with its module and offset, the summary its last line.
printf 'key 37\nexpect answer 1\n' >"$work/in"
check_input=$work/in check_match=line check_summary='host: [0-9]* events; '
check_last='host: 1 events; 0 of 0 expectations met; 0 bad lines'
check_command "host with a crashing plug-in" 1 \
    're:line 1: the plug-in crashed in HandleKey: access violation 0xC0000005 at crashing_plugin\.dll+0x[0-9A-F]*' \
    "$bound" "$wine" run "$host" "$crashing"
check_match='' check_summary='' check_last=''

: >"$work/in"
run_bounded "$wine" run "$probe" --with-player
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "a crashing test program: still running after $bound s" "$work/out"
elif [ "$status" -eq 0 ]; then
    fail "a crashing test program: exit status 0" "$work/out"
elif ! grep -qF 'the player is running' "$work/out"; then
    fail "a crashing test program: it never started its player" "$work/out"
else
    ok "a crashing test program: exit status $status within $bound s"
fi

# Its player goes with it: soon, no window of the player's class is left.
printf 'focus\n' >"$work/in"
gone=no
for _ in 1 2 3 4 5 6 7 8 9 10; do
    run_bounded "$wine" run "$host" "$crashing"
    if grep -qF 'the player is not running' "$work/out"; then
        gone=yes
        break
    fi
    sleep 0.5
done
if [ "$gone" = yes ]; then
    ok "the crashed program's player ended with it"
else
    fail "the crashed program's player is still running" "$work/out"
fi

finish
