#!/usr/bin/env bats
# Two at once never hang. Two selftests started together, or 0.3 s apart:
# one runs to its summary, the other refuses at once because the first is
# running (not because of the first one's test windows). And two test
# programs showing About boxes at the same time each answer only their own:
# a CTest test of its own (bats --filter "^two programs"), needing no turn
# at running selftest.
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= PLUGIN= PLUGIN_TESTS= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

refusal="selftest: another selftest is running; wait for it to end, then run selftest again"

# at_once GAP COMMAND...: COMMAND twice, the second GAP s after the first,
# each bounded by $bound; $output both outputs, each line after its run's
# name (first, second), $statuses both statuses.
at_once() {
    local gap=$1 first second first_status=0 second_status=0
    shift
    timeout --foreground -k 2 "$bound" "$@" </dev/null >"$BATS_TEST_TMPDIR/first" 2>&1 3>&- &
    first=$!
    sleep "$gap"
    timeout --foreground -k 2 "$bound" "$@" </dev/null >"$BATS_TEST_TMPDIR/second" 2>&1 3>&- &
    second=$!
    wait "$first" || first_status=$?
    wait "$second" || second_status=$?
    statuses="$first_status $second_status"
    output=$(for run in first second; do tr -d '\r' <"$BATS_TEST_TMPDIR/$run" | sed "s/^/$run: /"; done)
    [[ " $statuses " != *" 124 "* && " $statuses " != *" 137 "* ]] ||
        fail "$(batslib_print_kv_single_or_multi 8 statuses "$statuses" output "$output" |
            batslib_decorate "still running after $bound s")"
}

# one_runs_one_refuses GAP: two selftests GAP s apart: one runs to its
# summary, one refuses, for the other selftest and not its test windows.
one_runs_one_refuses() {
    local ran
    # The About-box tests, and tests that open windows of the player's
    # classes, a few times over, so that the first run is still going when
    # the second starts.
    selftest_folder "$BATS_TEST_TMPDIR/folder" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    at_once "$1" env -C "$BATS_TEST_TMPDIR/folder" "$WINE_SCRIPT" run ./selftest.exe \
        --part=PluginTest.ConfigureShowsTheAboutBox:PluginTest.EachAnswerClosesOneAboutBox:KeyTranslation.ActivatePlayer* \
        --repeat=10
    refute_output --partial 'a player is running'
    assert_equal "$(grep -cF "$refusal" <<<"$output")" 1
    # A part run that passed exits 4, a refusal 2.
    [[ $statuses == "4 2" || $statuses == "2 4" ]] ||
        fail "$(batslib_print_kv_single_or_multi 8 statuses "$statuses" output "$output" |
            batslib_decorate "expected one 4 (a part run that passed) and one 2")"
    ran=$(grep -LF "$refusal" "$BATS_TEST_TMPDIR/first" "$BATS_TEST_TMPDIR/second")
    output=$(tr -d '\r' <"$ran")
    assert_regex "$(last_line)" '^[1-9][0-9]* passed, 0 failed; a part run: .*, 10 rounds$'
}

@test "selftests started together: one runs, the other refuses at once" {
    one_runs_one_refuses 0
}

@test "selftests 0.3 s apart: one runs, the other refuses at once" {
    one_runs_one_refuses 0.3
}

# Two test programs with no lock between them, each showing and answering
# About boxes: each must find and close its own, never the other's.
@test "two programs' About boxes at once: each answers its own" {
    at_once 0 "$WINE_SCRIPT" run "$PLUGIN_TESTS" \
        --gtest_filter=PluginTest.ConfigureShowsTheAboutBox:PluginTest.EachAnswerClosesOneAboutBox --gtest_repeat=10
    assert_equal "$statuses" "0 0"
}
