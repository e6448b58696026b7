#!/bin/sh
# Two at once never hang. Two selftests started together, or 0.3 s apart:
# one runs to its summary, the other refuses at once because the first is
# running (not because of the first one's test windows). And two test
# programs showing About boxes at the same time each answer only their own.
#   selftest_one_at_a_time.sh PART WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL PLUGIN_TESTS_EXE
# PART is selftests or about_boxes: each a CTest test of its own, the second
# needing no turn at running selftest.
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
part=$1
wine=$2
selftest=$3
player=$4
plugin=$5
plugin_tests=$6
case $part in
selftests | about_boxes) ;;
*)
    echo "selftest_one_at_a_time: no part \"$part\": selftests or about_boxes" >&2
    exit 2
    ;;
esac
make_work
refusal="selftest: another selftest is running; wait for it to end, then run selftest again"

# fail_both TEXT: a failed check, with the end of both runs' output.
fail_both() {
    for out in "$work"/out.*; do
        sed "s/^/$(basename "$out"): /" "$out"
    done >"$work/both"
    fail_lines=12 fail "$1" "$work/both"
}

if [ "$part" = selftests ]; then
    # The About-box tests, and tests that open windows of the player's classes,
    # a few times over, so that the first run is still going when the second
    # starts.
    filter="--part=PluginTest.ConfigureShowsTheAboutBox:PluginTest.EachAnswerClosesOneAboutBox:KeyTranslation.ActivatePlayer*"
    selftest_folder "$work/folder" "$selftest" "$player" "$plugin"

    for gap in 0 0.3; do
        rm -f "$work"/out.*
        run_selftest "$wine" "$work/folder" "$work/out.first" "$filter" --repeat=10 &
        first=$!
        sleep "$gap"
        run_selftest "$wine" "$work/folder" "$work/out.second" "$filter" --repeat=10 &
        second=$!
        wait "$first"
        first_status=$?
        wait "$second"
        second_status=$?
        statuses="$first_status $second_status"
        refused=$(grep -lF "$refusal" "$work"/out.* | wc -l)
        if [ "$first_status" -eq 124 ] || [ "$second_status" -eq 124 ]; then
            fail_both "selftests ${gap} s apart: still running after $bound s (exit statuses $statuses)"
        elif grep -qF 'a player is running' "$work"/out.*; then
            fail_both "selftests ${gap} s apart: one refused for the other's test windows"
        elif [ "$refused" -ne 1 ]; then
            fail_both "selftests ${gap} s apart: $refused of the two said \"$refusal\""
        elif [ "$statuses" != "4 2" ] && [ "$statuses" != "2 4" ]; then
            fail_both "selftests ${gap} s apart: exit statuses $statuses, expected one 4 (a part run that passed) and one 2"
        elif ! last_line "$(grep -LF "$refusal" "$work"/out.*)" | grep -qx '[1-9][0-9]* passed, 0 failed; a part run: .*, 10 rounds'; then
            fail_both "selftests ${gap} s apart: the one that ran did not end with its summary"
        else
            ok "selftests ${gap} s apart: one ran ($(last_line "$(grep -LF "$refusal" "$work"/out.*)")), one refused at once"
        fi
    done
fi

if [ "$part" = about_boxes ]; then
    # Two test programs with no lock between them, each showing and answering
    # About boxes: each must find and close its own, never the other's.
    rm -f "$work"/out.*
    about="--gtest_filter=PluginTest.ConfigureShowsTheAboutBox:PluginTest.EachAnswerClosesOneAboutBox"
    about_boxes() { # out
        bounded "$bound" "About boxes in $1" "$wine" run "$plugin_tests" "$about" --gtest_repeat=10 </dev/null >"$1" 2>&1
    }
    about_boxes "$work/out.one" &
    pid_one=$!
    about_boxes "$work/out.two" &
    pid_two=$!
    wait "$pid_one"
    one=$?
    wait "$pid_two"
    two=$?
    if [ "$one" -ne 0 ] || [ "$two" -ne 0 ]; then
        fail_both "two programs' About boxes at once: exit statuses $one and $two (124: still running after $bound s)"
    else
        ok "two programs' About boxes at once: each answered its own, 10 rounds each"
    fi
fi
finish
