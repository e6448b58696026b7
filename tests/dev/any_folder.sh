#!/bin/sh
# ./dev works in any folder: the copy given lies in a folder whose path holds
# spaces and letters beyond ASCII.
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
finish
