#!/bin/sh
# Reads what the loaded DLL cannot show of itself, from the file: its
# resources, its symbol table and its size. The export and import tables and
# the Windows version in its header are checked on the loaded module, by
# dll_tests (dll_test.cpp), against the lists the plug-in's code is built from.
#   dll_tables.sh OBJDUMP DLL
set -u
objdump=$1
dll=$2
max_size=8192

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

# The resource tree's top-level entries, the least indented, are its types.
resources=$(printf '%s\n' "$headers" | awk '/^[0-9a-f]+   Entry: ID:/ { sub(",", "", $4); print $4 }' | words)
size=$(wc -c <"$dll" | tr -d ' ')

echo "dll_tables: $dll"
check "resource types" "0x000010" "$resources" # RT_VERSION alone
check "symbols" "no symbols" "$("$objdump" -t "$dll" | awk '/no symbols/ { print "no symbols"; exit }')"
if [ "$size" -le "$max_size" ]; then
    echo "ok    size: $size bytes (at most $max_size)"
else
    echo "FAIL  size: $size bytes, more than $max_size"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
