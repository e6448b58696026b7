#!/usr/bin/env bats
# selftest on a desktop as real Windows has it: other programs' windows open,
# one of them in front, one top-most, made by busy_desktop.exe in another
# process. The release's three files in a folder of their own; the whole
# suite but the sweep of every code, which posts to the player's own window
# and meets no other (it runs in plugin_sweep_*, and in the release check's
# whole run).
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= PLUGIN= BUSY_DESKTOP= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

@test "selftest passes beside other programs' windows, one in front, one top-most" {
    selftest_folder "$BATS_TEST_TMPDIR/release" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    start_busy --plain 3 --topmost 1 --front --for 600
    run_selftest "$BATS_TEST_TMPDIR/release" "--part=-EveryState/*"
    assert_failure 4
    assert_regex "$last" '^[1-9][0-9]* passed, 0 failed; a part run: '
    assert_busy_throughout
}
