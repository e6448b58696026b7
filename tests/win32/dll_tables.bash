# shellcheck shell=bash
# shellcheck disable=SC2154 # $output: bats' run
# The facts dll_tables.bats reads from the DLL's file, one check_* a fact,
# each given the file: it passes on the DLL as built, and fails, saying
# what it found, on a copy with that fact made wrong (dll_tables_faults.bats).
#   OBJDUMP= (the environment)

max_size=8192
# The address release 1.0.0 shipped with; the same sources must give the
# same DLL, wherever and whenever they are built.
image_base=64b80000

# The DLL's headers. objdump writes the link time in the local time zone.
headers() { # dll
    TZ=UTC LC_ALL=C "$OBJDUMP" -p "$1"
}

check_resource_types() { # dll
    # The resource tree's top-level entries, the least indented, are its types.
    run bash -c 'awk '\''/^[0-9a-f]+   Entry: ID:/ { sub(",", "", $4); print $4 }'\'' | sort | paste -sd " "' <<<"$(headers "$1")"
    assert_output 0x000010 # RT_VERSION
}

check_symbols() { # dll
    run "$OBJDUMP" -t "$1"
    assert_output --partial 'no symbols'
}

# The export directory's name is the one the loader and the host know the
# DLL by.
check_export_name() { # dll
    run awk '/^The Export Tables/ { e = 1 } e && /^Name / { print $3; exit }' <<<"$(headers "$1")"
    assert_output "$(basename "$1")"
}

check_export_time() { # dll
    run awk '/^The Export Tables/ { e = 1 } e && /^Time\/Date stamp/ { print $3; exit }' <<<"$(headers "$1")"
    assert_output 0
}

check_load_address() { # dll
    run awk '$1 == "ImageBase" { print $2; exit }' <<<"$(headers "$1")"
    assert_output "$image_base"
}

check_link_time() { # dll
    run bash -c 'sed -n "s/^Time\/Date\t*//p" | head -n 1' <<<"$(headers "$1")"
    assert_output 'Thu Jan  1 00:00:00 1970'
}

check_resource_times() { # dll
    run bash -c 'sed -n "s/.* Table: .*Time: \([0-9a-f]*\),.*/\1/p" | sort -u | paste -sd " "' <<<"$(headers "$1")"
    assert_output 00000000
}

check_debug_directory() { # dll
    run awk '/^Entry 6 / { print $3, $4; exit }' <<<"$(headers "$1")"
    assert_output '00000000 00000000'
}

check_no_folders() { # dll folder...
    local dll=$1 folder
    shift
    [ $# -gt 0 ]
    for folder in "$@"; do
        run grep -caF -- "$folder" "$dll"
        assert_output 0
    done
}

check_size() { # dll
    run wc -c <"$1"
    assert [ "$output" -le "$max_size" ]
}
