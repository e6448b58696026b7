#!/bin/sh
# Builds a target that the link lets through although it is a slip, and
# fails unless it linked and exports the name given: what the link cannot
# refuse, the cdecl probe of dll_tests must catch.
#   link_accepts.sh CMAKE BUILD_DIR TARGET OBJDUMP DLL EXPORT
set -u
output=$("$1" --build "$2" --target "$3" 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL  $3 did not link:"
    printf '%s\n' "$output" | tail -n 8 | sed 's/^/      | /'
    exit 1
fi
if ! "$4" -p "$5" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^\t\[/ { print $NF }' |
    grep -qx -- "$6"; then
    echo "FAIL  $3 linked, but $5 does not export $6"
    exit 1
fi
echo "ok    $3 linked and exports $6: the link does not catch this slip"
