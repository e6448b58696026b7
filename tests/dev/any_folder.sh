#!/bin/sh
# ./dev works in any folder: the copy given lies in a folder whose path holds
# spaces, letters beyond ASCII and what a shell would run. A demo that cannot
# be met fails; the words ./dev does not take are refused with its usage;
# nothing a command starts holds the folder's lock.
#   any_folder.sh COPY
set -u
# shellcheck source=shell/common.sh
. "$(dirname "$0")/../../shell/common.sh"
copy=$1
make_work

# check NAME EXPECTED_STATUS EXPECTED_TEXT SECONDS COMMAND...: runs in the
# copy, bounded.
check() {
    name=$1 expected=$2 text=$3 seconds=$4
    shift 4
    got=0
    (cd "$copy" && bounded "$seconds" "$name" "$@") >"$work/out" 2>&1 </dev/null || got=$?
    if [ "$got" -ne "$expected" ]; then
        fail "$name: exit status $got, expected $expected" "$work/out"
    elif ! grep -qF -- "$text" "$work/out"; then
        fail "$name: no \"$text\" in its output" "$work/out"
    else
        ok "$name: $(grep -F -- "$text" "$work/out" | head -n 1)"
    fi
}

case "$copy" in
*' '*) ;;
*) fail "the copy's path holds no space: $copy" ;;
esac
check "./dev help" 0 "./dev demo" 10 ./dev help
check "./dev demo" 0 "demo: every event had the answer" 240 ./dev demo
check "... through the Wine wrapper's own status" 0 "wine: no session" 10 build/win32/wine/wine status

# A demo whose script asks for what the plug-in does not do: its verdict is
# the script's, not the run's.
printf 'key 37\nexpect received +Z -Z\n' >"$work/unmet.script"
check "a demo whose script cannot be met" 1 "demo: FAILED (status 1): see the lines marked NOT MET" 120 \
    env DEMO_SCRIPT="$work/unmet.script" ./dev demo
if ! grep -q 'NOT MET: expect received +Z -Z' "$work/out" || grep -q 'every event had the answer' "$work/out"; then
    fail "... its NOT MET line is missing, or it says every event had the answer" "$work/out"
fi

# What ./dev refuses, with its usage and status 2, before it takes the
# folder: commands planted in the copy show that a name holding / or
# starting with . would otherwise run.
mkdir -p "$copy/commands/sub"
for planted in "$copy/commands/.hidden.sh" "$copy/commands/sub/probe.sh"; do
    printf '# Packages:\necho "the planted command ran"\n' >"$planted"
done
#   name | expected status | text | command
words='no command|2|usage: ./dev COMMAND|./dev
an unknown command|2|usage: ./dev COMMAND|./dev nosuch
a command name holding /|2|usage: ./dev COMMAND|./dev sub/probe
a command name starting with .|2|usage: ./dev COMMAND|./dev .hidden
help with a word|2|usage: ./dev COMMAND|./dev help demo
a word demo does not take|2|dev: usage:|./dev demo --fast
DEMO_SECONDS not a number|2|DEMO_SECONDS is a whole number from 1 to 3600, not "9s"|env DEMO_SECONDS=9s ./dev demo
fuzz for no time|2|SECONDS is a whole number from 1 to 604800, not "0"|./dev fuzz 0
fuzz for a time with a sign|2|SECONDS is a whole number from 1 to 604800, not "+5"|./dev fuzz +5
FUZZ_MAX_LEN not a number|2|FUZZ_MAX_LEN is a whole number from 1 to 1048576, not "abc"|env FUZZ_MAX_LEN=abc ./dev fuzz 2
FUZZ_WORKERS with a leading zero|2|FUZZ_WORKERS is a whole number from 1 to 256, not "08"|env FUZZ_WORKERS=08 ./dev fuzz 2'
while IFS='|' read -r name expected text words_run; do
    # shellcheck disable=SC2086 # the command's words, split as written
    check "$name" "$expected" "$text" 20 $words_run
    ! grep -q "the planted command ran" "$work/out" || fail "$name: the planted command ran" "$work/out"
done <<EOF_WORDS
$words
EOF_WORDS
rm -rf "$copy/commands/.hidden.sh" "$copy/commands/sub"

# Nothing a command starts holds the folder's lock: a planted command lists
# the descriptors of a program it runs.
cat >"$copy/commands/probe.sh" <<'EOF_PROBE'
# Usage: ./dev probe   (planted by a check)
# Packages:
sh -c 'for fd in /proc/$$/fd/*; do readlink "$fd" || true; done'
EOF_PROBE
check "a command's program" 0 "/dev/null" 20 ./dev probe
if grep -q 'dev\.lock' "$work/out"; then
    fail "... holds build/dev.lock" "$work/out"
else
    ok "... holds no descriptor of build/dev.lock"
fi
rm -f "$copy/commands/probe.sh"
finish
