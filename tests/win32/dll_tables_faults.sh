#!/bin/sh
# dll_tables.sh on copies of the built DLL, each with one link-time fact
# made wrong in its bytes: a link time, another load address, another name in
# the export directory, a time in the export or resource directory, a debug
# directory, a build folder's path. Each copy must fail by that check's
# name; the copy left as built must pass.
#   dll_tables_faults.sh OBJDUMP DLL
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=shell/library.sh
. "$here/../../shell/library.sh"
objdump=$1
dll=$2
make_work
name=$(basename "$dll")
# A folder it was built in, as a compiler would write down a source's path.
folder="$work/a build folder"

# poke FILE OFFSET BYTES: writes BYTES (printf's octal escapes) at OFFSET.
poke() {
    # shellcheck disable=SC2059 # the bytes are the format
    printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

u32_at() { # file offset
    od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '
}

# The file offset of an RVA: in the section that holds it, by objdump -h.
file_offset() { # file rva
    base=$("$objdump" -p "$1" | awk '$1 == "ImageBase" { print $2 }')
    address=$((0x$base + $2))
    "$objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ && NF >= 6 { print $3, $4, $6 }' | while read -r size vma offset; do
        if [ "$address" -ge $((0x$vma)) ] && [ "$address" -lt $((0x$vma + 0x$size)) ]; then
            echo $((0x$offset + address - 0x$vma))
            break
        fi
    done
}

# The RVA of a data directory, by objdump -p's "Entry N" line.
directory_rva() { # file entry
    echo $((0x$("$objdump" -p "$1" | awk -v entry="$2" '$1 == "Entry" && $2 == entry { print $3; exit }')))
}

lfanew=$(u32_at "$dll" 60)
[ -n "$lfanew" ] || { echo "FAIL  cannot read $dll"; exit 1; }
optional=$((lfanew + 24))

link_time() { poke "$1" $((lfanew + 8)) '\000\020\136\137'; }
load_address() { poke "$1" $((optional + 28)) '\000\000\000\020'; }
export_name() {
    at=$(grep -obaF "$name" "$1" | head -n 1 | cut -d: -f1)
    poke "$1" "$at" 'x'
}
export_time() { poke "$1" $(($(file_offset "$1" "$(directory_rva "$1" 0)") + 4)) '\001\000\000\000'; }
resource_time() { poke "$1" $(($(file_offset "$1" "$(directory_rva "$1" 2)") + 4)) '\001\000\000\000'; }
# The debug directory's entry pointed at the first section.
debug_directory() { poke "$1" $((optional + 96 + 6 * 8)) '\000\020\000\000\034\000\000\000'; }
build_folder() { printf '%s/plugin/handle_key.cpp' "$folder" >>"$1"; }
as_built() { :; }

# fault          the check that must fail
while read -r fault check; do
    copy="$work/$fault/$name"
    mkdir -p "$work/$fault"
    cp "$dll" "$copy"
    "$fault" "$copy"
    got=0
    sh "$here/dll_tables.sh" "$objdump" "$copy" "$folder" >"$work/out" 2>&1 || got=$?
    if [ "$check" = - ]; then
        if [ "$got" -eq 0 ]; then
            ok "the DLL as built: passes"
        else
            fail "the DLL as built: status $got" "$work/out"
        fi
        continue
    fi
    planted="the DLL, its $(echo "$fault" | tr _ ' ') planted"
    if [ "$got" -eq 0 ]; then
        fail "$planted: passed" "$work/out"
    elif ! grep -q "^FAIL  $check" "$work/out"; then
        fail "$planted: not refused by \"$check\"" "$work/out"
    else
        ok "$planted: $(grep "^FAIL  $check" "$work/out" | sed 's/^FAIL  //')"
    fi
done <<EOF
as_built -
link_time the link time:
load_address the preferred load address:
export_name the export directory's name:
export_time the export directory's time stamp:
resource_time the resource tables' time stamps:
debug_directory the debug directory:
build_folder the path of the folder
EOF
finish
