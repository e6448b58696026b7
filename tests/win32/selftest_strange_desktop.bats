#!/usr/bin/env bats
# selftest beside the ways a user's desktop misbehaves, each made by
# busy_desktop.exe in another process: a program that stopped answering, in
# front or top-most; a modal box in front; a window minimized, hidden or off
# the screen in front; a program that types into whatever is in front;
# windows titled or classed like the test's own. Each case runs the tests
# that meet the front, the player's windows and its keys (a part run), and
# ends in one of two verdicts:
#   passes   every test passed: status 4, "N passed, 0 failed; a part run..."
#   blamed   status 1, and every failed test says "the desktop, not the
#            plug-in"; or, should the stranger's keys meet no test on a
#            loaded machine, every test passed (status 4): a verdict on
#            timing would be a flaky one
# and in either, the summary is the last line, within $bound s. The cases
# come in three groups, each a test of its own (bats --filter "^GROUP: "),
# which take turns with the other selftest checks of their Wine session
# (one selftest at a time):
#   hung       a program not responding, a modal box
#   hidden     a window minimized, hidden or off the screen in front
#   lookalike  a program that types into the front, windows like the test's
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= PLUGIN= BUSY_DESKTOP= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

part="--part=EveryStep/FocusSteps.*:KeyTranslation.EveryRow:KeyTranslation.Activate*:PluginTest.ThePlayerIsFound*"
part="$part:RealBinary.EventsReachAPlayerInAnotherProcessInOrder:PluginTest.*AboutBox"

# beside VERDICT ARG...: selftest's part run beside busy_desktop with the
# args ends in VERDICT (passes or blamed), its summary last, busy_desktop's
# windows there throughout, and every failure blaming the desktop.
beside() {
    local verdict=$1 failed
    shift
    selftest_folder "$BATS_TEST_TMPDIR/release" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    start_busy "$@" --for 300
    run_selftest "$BATS_TEST_TMPDIR/release" "$part"
    assert_regex "$last" '^[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?; a part run: '
    assert_equal "$(unblamed_failures)" ""
    assert_busy_throughout
    failed=$(failed_tests)
    if [ "$verdict" = passes ]; then
        assert_failure 4
        assert_regex "$last" '^[1-9][0-9]* passed, 0 failed;'
    elif [ "$status" -eq 4 ]; then
        assert_equal "$failed" 0
    else
        assert_failure 1
        assert [ "$failed" -gt 0 ]
    fi
}

@test "hung: a program not responding in front: selftest passes" {
    beside passes --plain 1 --topmost 0 --hung front
}

@test "hung: a program not responding, top-most: selftest passes" {
    beside passes --plain 1 --topmost 0 --front --hung topmost
}

@test "hung: a modal box in front: selftest passes" {
    beside passes --plain 1 --topmost 0 --dialog
}

@test "hidden: a minimized window in front: selftest passes" {
    beside passes --plain 1 --topmost 0 --shown minimized
}

@test "hidden: a hidden window in front: selftest passes" {
    beside passes --plain 1 --topmost 0 --shown hidden
}

@test "hidden: a window off the screen in front: selftest passes" {
    beside passes --plain 1 --topmost 0 --shown offscreen
}

@test "lookalike: a program typing into the front: the failures blame the desktop" {
    beside blamed --plain 1 --topmost 0 --front --typer 1
}

@test "lookalike: windows titled as the test's own and the player's: selftest passes" {
    beside passes --plain 1 --topmost 0 --front --title "another program" --title "Stand-in player" \
        --title "Stand-in player: keys"
}

@test "lookalike: a window of the test's other program's class: selftest passes" {
    beside passes --plain 1 --topmost 0 --front --class RemoteBridgeTestOtherProgram
}
