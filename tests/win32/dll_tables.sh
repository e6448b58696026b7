#!/bin/sh
# Reads what the loaded DLL cannot show of itself, from the file: its
# resources, its symbol table, its size, and the facts the link wrote down:
# the name in its export directory, its preferred load address, no link
# time, no debug directory, and no path of the folders it was built from.
# The export and import tables and the Windows version in its header are
# checked on the loaded module, by dll_tests (dll_test.cpp), against the
# lists the plug-in's code is built from.
#   dll_tables.sh OBJDUMP DLL [FOLDER...]
set -u
objdump=$1
dll=$2
shift 2
max_size=8192
# The address release 1.0.0 shipped with; the same sources must give the
# same DLL, wherever and whenever they are built.
image_base=64b80000

# objdump writes the link time in the local time zone.
headers=$(TZ=UTC LC_ALL=C "$objdump" -p "$dll") || { echo "dll_tables: cannot read $dll" >&2; exit 1; }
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
# The export directory's name is the one the loader and the host know the
# DLL by.
check "the export directory's name" "$(basename "$dll")" \
    "$(printf '%s\n' "$headers" | awk '/^The Export Tables/ { e = 1 } e && /^Name / { print $3; exit }')"
check "the export directory's time stamp" 0 \
    "$(printf '%s\n' "$headers" | awk '/^The Export Tables/ { e = 1 } e && /^Time\/Date stamp/ { print $3; exit }')"
check "the preferred load address" "$image_base" "$(printf '%s\n' "$headers" | awk '$1 == "ImageBase" { print $2; exit }')"
check "the link time" "Thu Jan  1 00:00:00 1970" \
    "$(printf '%s\n' "$headers" | sed -n 's/^Time\/Date\t*//p' | head -n 1)"
check "the resource tables' time stamps" "00000000" \
    "$(printf '%s\n' "$headers" | sed -n 's/.* Table: .*Time: \([0-9a-f]*\),.*/\1/p' | sort -u | words)"
check "the debug directory" "00000000 00000000" \
    "$(printf '%s\n' "$headers" | awk '/^Entry 6 / { print $3, $4; exit }')"
for folder in "$@"; do
    if grep -qaF -- "$folder" "$dll"; then
        echo "FAIL  the path of the folder $folder is in the DLL"
        failures=$((failures + 1))
    else
        echo "ok    no path of the folder $folder"
    fi
done
if [ "$size" -le "$max_size" ]; then
    echo "ok    size: $size bytes (at most $max_size)"
else
    echo "FAIL  size: $size bytes, more than $max_size"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
