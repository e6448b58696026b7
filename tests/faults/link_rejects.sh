#!/bin/sh
# Builds a target that must not link, and fails unless the link refused it
# for the reason given.
#   link_rejects.sh CMAKE BUILD_DIR TARGET TEXT
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
output=$("$1" --build "$2" --target "$3" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
    fail "$3 linked, but it must not"
    exit 1
fi
if ! printf '%s\n' "$output" | grep -qF -- "$4"; then
    make_work
    printf '%s\n' "$output" >"$work/out"
    fail "$3 did not link, but not for the reason expected (\"$4\"):" "$work/out"
    exit 1
fi
ok "$3 refused: $(printf '%s\n' "$output" | grep -F -- "$4" | head -n 1)"
