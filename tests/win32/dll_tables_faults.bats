#!/usr/bin/env bats
# dll_tables.bats's checks (dll_tables.bash) on copies of the built DLL,
# each with one link-time fact made wrong in its bytes: a link time, another
# load address, another name in the export directory, a time in the export
# or resource directory, a debug directory, a build folder's path. Each copy
# must fail that fact's check; the copy left as built must pass them all.
#   OBJDUMP= DLL= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/win32/dll_tables.bash
. "$BATS_TEST_DIRNAME/dll_tables.bash"

setup() {
    name=$(basename "$DLL")
    # A folder it was built in, as a compiler would write down a source's path.
    folder="$BATS_TEST_TMPDIR/a build folder"
    copy=$BATS_TEST_TMPDIR/copy/$name
    mkdir -p "${copy%/*}"
    cp "$DLL" "$copy"
    lfanew=$(u32_at "$copy" 60)
    optional=$((lfanew + 24))
}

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
    local base address size vma offset
    base=$("$OBJDUMP" -p "$1" | awk '$1 == "ImageBase" { print $2 }')
    address=$((0x$base + $2))
    "$OBJDUMP" -h "$1" | awk '$1 ~ /^[0-9]+$/ && NF >= 6 { print $3, $4, $6 }' | while read -r size vma offset; do
        if [ "$address" -ge $((0x$vma)) ] && [ "$address" -lt $((0x$vma + 0x$size)) ]; then
            echo $((0x$offset + address - 0x$vma))
            break
        fi
    done
}

# The RVA of a data directory, by objdump -p's "Entry N" line.
directory_rva() { # file entry
    echo $((0x$("$OBJDUMP" -p "$1" | awk -v entry="$2" '$1 == "Entry" && $2 == entry { print $3; exit }')))
}

# refused_by CHECK ARG...: dll_tables.bash's CHECK fails on the copy.
refused_by() {
    local check=$1
    shift
    run "$check" "$copy" "$@"
    assert_failure
}

@test "the DLL as built passes every check" {
    local check
    for check in check_resource_types check_symbols check_export_name check_export_time check_load_address \
        check_link_time check_resource_times check_debug_directory check_size; do
        "$check" "$copy"
    done
    check_no_folders "$copy" "$folder"
}

@test "a link time planted fails \"the link time\"" {
    poke "$copy" $((lfanew + 8)) '\000\020\136\137'
    refused_by check_link_time
}

@test "another load address fails \"the preferred load address\"" {
    poke "$copy" $((optional + 28)) '\000\000\000\020'
    refused_by check_load_address
}

@test "another name in the export directory fails \"the export directory's name\"" {
    poke "$copy" "$(grep -obaF "$name" "$copy" | head -n 1 | cut -d: -f1)" 'x'
    refused_by check_export_name
}

@test "a time in the export directory fails \"the export directory's time stamp\"" {
    poke "$copy" $(($(file_offset "$copy" "$(directory_rva "$copy" 0)") + 4)) '\001\000\000\000'
    refused_by check_export_time
}

@test "a time in the resource directory fails \"the resource tables' time stamps\"" {
    poke "$copy" $(($(file_offset "$copy" "$(directory_rva "$copy" 2)") + 4)) '\001\000\000\000'
    refused_by check_resource_times
}

# The debug directory's entry pointed at the first section.
@test "a debug directory fails \"the debug directory\"" {
    poke "$copy" $((optional + 96 + 6 * 8)) '\000\020\000\000\034\000\000\000'
    refused_by check_debug_directory
}

@test "a build folder's path fails \"the path of the folders\"" {
    printf '%s/plugin/handle_key.cpp' "$folder" >>"$copy"
    refused_by check_no_folders "$folder"
}
