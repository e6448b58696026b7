#!/usr/bin/env bats
# selftest must not run while a player window is open: the test keys would
# reach it. A running player is refused, and so is each of its two windows
# alone (shown by busy_desktop.exe, a program of another name).
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= FOCUS_CLASS= KEY_CLASS= BUSY_DESKTOP=
#   (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

@test "selftest refuses to run beside a player, saying why, before any key" {
    start_player "$BATS_TEST_TMPDIR/player.log"
    run_bounded 30 "$WINE_SCRIPT" run "$SELFTEST"
    assert_failure 2
    assert_output --partial "selftest: a player is running (a window of class \"$FOCUS_CLASS\" is open)"
    run log_has "$BATS_TEST_TMPDIR/player.log" key
    assert_failure
}

# refused_beside CLASS: selftest refuses beside busy_desktop's window of
# CLASS alone, naming it.
refused_beside() {
    start_busy --plain 0 --topmost 0 --class "$1" --for 60
    run_bounded 30 "$WINE_SCRIPT" run "$SELFTEST"
    assert_failure 2
    assert_output --partial "selftest: a player is running (a window of class \"$1\" is open)"
}

@test "selftest refuses beside the player's focus window alone" {
    refused_beside "$FOCUS_CLASS"
}

@test "selftest refuses beside the player's key window alone" {
    refused_beside "$KEY_CLASS"
}
