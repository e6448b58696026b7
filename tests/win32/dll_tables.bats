#!/usr/bin/env bats
# Reads what the loaded DLL cannot show of itself, from the file: its
# resources, its symbol table, its size, and the facts the link wrote down:
# the name in its export directory, its preferred load address, no link
# time, no debug directory, and no path of the folders it was built from
# (the checks: dll_tables.bash). The export and import tables and the
# Windows version in its header are checked on the loaded module, by
# dll_tests (dll_test.cpp), against the lists the plug-in's code is built
# from.
#   OBJDUMP= DLL= FOLDERS= (the environment; FOLDERS separated by colons)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/win32/dll_tables.bash
. "$BATS_TEST_DIRNAME/dll_tables.bash"

@test "resource types: the version alone" {
    check_resource_types "$DLL"
}

@test "symbols: none" {
    check_symbols "$DLL"
}

@test "the export directory's name: the file's" {
    check_export_name "$DLL"
}

@test "the export directory's time stamp: 0" {
    check_export_time "$DLL"
}

@test "the preferred load address: the one release 1.0.0 shipped with" {
    check_load_address "$DLL"
}

@test "the link time: none" {
    check_link_time "$DLL"
}

@test "the resource tables' time stamps: 0" {
    check_resource_times "$DLL"
}

@test "the debug directory: none" {
    check_debug_directory "$DLL"
}

@test "the path of the folders it was built from: in none of its bytes" {
    local built_in
    IFS=: read -ra built_in <<<"$FOLDERS"
    check_no_folders "$DLL" "${built_in[@]}"
}

@test "its size: at most $max_size bytes" {
    check_size "$DLL"
}
