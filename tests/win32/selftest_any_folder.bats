#!/usr/bin/env bats
# selftest works in a folder of any name, with a temporary folder of any
# name: both here hold spaces and letters outside the ANSI code page. The
# whole suite but the sweep of every code runs there against the DLL of that
# folder, and leaves nothing behind in either. The sweep reads no path; it
# runs on its own in plugin_sweep_*, and in the unpacked release's whole run.
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= PLUGIN= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

files_in() {
    find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '
}

@test "selftest passes in a folder of any name, tests that folder's DLL, and leaves nothing behind" {
    folder="$BATS_TEST_TMPDIR/Загрузки 下载"
    temp="$BATS_TEST_TMPDIR/Временные файлы 临时"
    mkdir "$temp"
    selftest_folder "$folder" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    # The temporary folder is set for selftest alone, through cmd: Wine takes
    # TEMP and TMP from the prefix, not from the Unix environment. No quotes
    # in the command: Wine would pass them on escaped, which cmd does not read.
    windows_temp=$(windows_path "$temp")
    run_bounded "$bound" env -C "$folder" "$WINE_SCRIPT" run cmd /c \
        "set TMP=$windows_temp&& set TEMP=$windows_temp&& selftest.exe --part=-EveryState/*"
    # A part run that passed exits 4, its summary last.
    assert_failure 4
    assert_regex "$(last_line)" '^[1-9][0-9]* passed, 0 failed; a part run: '
    assert_line "plug-in: $(windows_path "$folder")\\$(basename "$PLUGIN")"
    assert_equal "$(files_in "$folder")" \
        "$(for file in "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"; do basename "$file"; done | LC_ALL=C sort | tr '\n' ' ')"
    assert_equal "$(files_in "$temp")" ""
}
