#!/usr/bin/env bats
# Reads what the loaded DLL cannot show of itself, from the file: its
# resources, its symbol table, its size, and the facts the link wrote down:
# the name in its export directory, its preferred load address, no link
# time, no debug directory, and no path of the folders it was built from.
# The export and import tables and the Windows version in its header are
# checked on the loaded module, by dll_tests (dll_test.cpp), against the
# lists the plug-in's code is built from. dll_tables_faults.bats plants a
# fault for each case, by its name.
#   OBJDUMP= DLL= FOLDERS= (the environment; FOLDERS separated by colons)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

max_size=8192
# The address release 1.0.0 shipped with; the same sources must give the
# same DLL, wherever and whenever they are built.
image_base=64b80000

# The DLL's headers. objdump writes the link time in the local time zone.
headers() {
    TZ=UTC LC_ALL=C "$OBJDUMP" -p "$DLL"
}

@test "resource types: the version alone" {
    # The resource tree's top-level entries, the least indented, are its types.
    run bash -c 'awk '\''/^[0-9a-f]+   Entry: ID:/ { sub(",", "", $4); print $4 }'\'' | sort | paste -sd " "' <<<"$(headers)"
    assert_output 0x000010 # RT_VERSION
}

@test "symbols: none" {
    run "$OBJDUMP" -t "$DLL"
    assert_output --partial 'no symbols'
}

# The export directory's name is the one the loader and the host know the
# DLL by.
@test "the export directory's name: the file's" {
    run awk '/^The Export Tables/ { e = 1 } e && /^Name / { print $3; exit }' <<<"$(headers)"
    assert_output "$(basename "$DLL")"
}

@test "the export directory's time stamp: 0" {
    run awk '/^The Export Tables/ { e = 1 } e && /^Time\/Date stamp/ { print $3; exit }' <<<"$(headers)"
    assert_output 0
}

@test "the preferred load address: the one release 1.0.0 shipped with" {
    run awk '$1 == "ImageBase" { print $2; exit }' <<<"$(headers)"
    assert_output "$image_base"
}

@test "the link time: none" {
    run bash -c 'sed -n "s/^Time\/Date\t*//p" | head -n 1' <<<"$(headers)"
    assert_output 'Thu Jan  1 00:00:00 1970'
}

@test "the resource tables' time stamps: 0" {
    run bash -c 'sed -n "s/.* Table: .*Time: \([0-9a-f]*\),.*/\1/p" | sort -u | paste -sd " "' <<<"$(headers)"
    assert_output 00000000
}

@test "the debug directory: none" {
    run awk '/^Entry 6 / { print $3, $4; exit }' <<<"$(headers)"
    assert_output '00000000 00000000'
}

@test "the path of the folders it was built from: in none of its bytes" {
    local folder built_in
    IFS=: read -ra built_in <<<"$FOLDERS"
    [ "${#built_in[@]}" -gt 0 ]
    for folder in "${built_in[@]}"; do
        run grep -caF -- "$folder" "$DLL"
        assert_output 0
    done
}

@test "its size: at most $max_size bytes" {
    run wc -c <"$DLL"
    assert [ "$output" -le "$max_size" ]
}
