#!/bin/sh
# Reads the built DLL's headers and tables and fails on the first difference
# from what the host and any 32-bit Windows need of it.
#   dll_tables.sh OBJDUMP DLL
set -u
objdump=$1
dll=$2
max_size=8192

expected_exports="AreYouInFocus Configure EnumerateProgrammableFunction HandleKey WhatKeysDoYouWant"
expected_dlls="USER32.dll"
expected_imports="FindWindowA GetForegroundWindow GetWindow IsIconic IsWindowVisible MessageBoxA PostMessageA SetForegroundWindow ShowWindowAsync"

headers=$("$objdump" -p "$dll") || { echo "dll_tables: cannot read $dll" >&2; exit 1; }
failures=0

check() { # what expected got
    if [ "$2" = "$3" ]; then
        echo "ok    $1: $3"
    else
        echo "FAIL  $1: expected \"$2\", got \"$3\""
        failures=$((failures + 1))
    fi
}

words() {
    sort | tr '\n' ' ' | sed 's/ $//'
}

header() {
    printf '%s\n' "$headers" | awk -v key="$1" '$1 == key { print $2; exit }'
}

exports=$(printf '%s\n' "$headers" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^\t\[/ { print $NF; next } on { on = 0 }' | words)
dlls=$(printf '%s\n' "$headers" | awk '/DLL Name:/ { print $3 }' | words)
imports=$(printf '%s\n' "$headers" | awk '/DLL Name:/ { on = 1; next }
    on && /vma:/ { next } on && NF == 3 { print $3; next } on && NF == 0 { on = 0 }' | words)
# The resource tree's top-level entries, the least indented, are its types.
resources=$(printf '%s\n' "$headers" | awk '/^[0-9a-f]+   Entry: ID:/ { sub(",", "", $4); print $4 }' | words)
size=$(wc -c <"$dll" | tr -d ' ')

check "exports" "$expected_exports" "$exports"
check "imported DLLs" "$expected_dlls" "$dlls"
check "imported functions" "$expected_imports" "$imports"
check "OS version" "4.0" "$(header MajorOSystemVersion).$(header MinorOSystemVersion)"
check "subsystem version" "4.0" "$(header MajorSubsystemVersion).$(header MinorSubsystemVersion)"
check "resource types" "0x000010" "$resources" # RT_VERSION alone
check "symbols" "no symbols" "$("$objdump" -t "$dll" | awk '/no symbols/ { print "no symbols"; exit }')"
if [ "$size" -le "$max_size" ]; then
    echo "ok    size: $size bytes (at most $max_size)"
else
    echo "FAIL  size: $size bytes, more than $max_size"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
