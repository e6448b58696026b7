#!/bin/sh
# selftest beside the ways a user's desktop misbehaves, each made by
# busy_desktop.exe in another process: a program that stopped answering, in
# front or top-most; a modal box in front; a window minimized, hidden or off
# the screen in front; a program that types into whatever is in front;
# windows titled or classed like the test's own. Each case runs the tests
# that meet the front, the player's windows and its keys (a part run), and
# ends in one of two verdicts:
#   pass    every test passed: status 4, "N passed, 0 failed; a part run..."
#   blamed  status 1, and every failed test says "the desktop, not the
#           plug-in"; or, should the stranger's keys meet no test on a
#           loaded machine, every test passed (status 4): a verdict on
#           timing would be a flaky one
# and in either, the summary is the last line, within $bound s. The cases
# come in three groups, each a test of its own, which take turns with the
# other selftest checks of their Wine session (one selftest at a time):
#   hung       a program not responding, a modal box
#   hidden     a window minimized, hidden or off the screen in front
#   lookalike  a program that types into the front, windows like the test's
#   selftest_strange_desktop.sh GROUP WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL BUSY_EXE
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
group=$1
case "$group" in
hung | hidden | lookalike) ;;
*) echo "usage: selftest_strange_desktop.sh hung|hidden|lookalike WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL BUSY_EXE" >&2; exit 2 ;;
esac
wine=$2
selftest=$3
player=$4
plugin=$5
busy_exe=$6
make_work
selftest_folder "$work/release" "$selftest" "$player" "$plugin"
part="--part=EveryStep/FocusSteps.*:KeyTranslation.EveryRow:KeyTranslation.Activate*:PluginTest.ThePlayerIsFound*"
part="$part:RealBinary.EventsReachAPlayerInAnotherProcessInOrder:PluginTest.*AboutBox"

# group | case | busy_desktop's arguments, split at commas | verdict
while IFS='|' read -r case_group case arguments verdict; do
    [ "$case_group" = "$group" ] || continue
    saved_ifs=$IFS
    IFS=,
    # shellcheck disable=SC2086 # split at the commas alone
    set -- $arguments
    IFS=$saved_ifs
    start_busy "$wine" "$busy_exe" "$work/busy.out" "$@" --for 300 || {
        fail "$case: busy_desktop $arguments did not get ready" "$work/busy.out"
        continue
    }
    run_selftest "$wine" "$work/release" "$work/out" "$part"
    summary=$(last_line "$work/out")
    failed=$(failed_tests "$work/out")
    unblamed=$(unblamed_failures "$work/out")
    if ! echo "$summary" | grep -qE '^[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?; a part run: '; then
        fail "$case: exit status $status (124: still running after $bound s), and the last line is not the summary" \
            "$work/out"
    elif [ -n "$unblamed" ]; then
        fail "$case: these failures do not say \"the desktop, not the plug-in\": $(echo "$unblamed" | tr '\n' ' ')" \
            "$work/out"
    elif ! kill -0 "$busy" 2>/dev/null; then
        fail "$case: busy_desktop ended before selftest did: its windows were not there throughout" "$work/busy.out"
    elif [ "$verdict" = pass ] && { [ "$status" -ne 4 ] || ! echo "$summary" | grep -q '^[1-9][0-9]* passed, 0 failed;'; }; then
        fail "$case: exit status $status, \"$summary\"; expected 4, every test passed" "$work/out"
    elif [ "$verdict" = blamed ] && ! { [ "$status" -eq 1 ] && [ "$failed" -gt 0 ]; } &&
        ! { [ "$status" -eq 4 ] && [ "$failed" -eq 0 ]; }; then
        fail "$case: exit status $status, $failed failed; expected 1, with failures that blame the desktop" "$work/out"
    else
        ok "$case: exit $status, $summary"
    fi
    stop_busy
done <<EOF_CASES
hung|a program not responding in front|--plain,1,--topmost,0,--hung,front|pass
hung|a program not responding, top-most|--plain,1,--topmost,0,--front,--hung,topmost|pass
hung|a modal box in front|--plain,1,--topmost,0,--dialog|pass
hidden|a minimized window in front|--plain,1,--topmost,0,--shown,minimized|pass
hidden|a hidden window in front|--plain,1,--topmost,0,--shown,hidden|pass
hidden|a window off the screen in front|--plain,1,--topmost,0,--shown,offscreen|pass
lookalike|a program typing into the front|--plain,1,--topmost,0,--front,--typer,1|blamed
lookalike|windows titled as the test's own and the player's|--plain,1,--topmost,0,--front,--title,another program,--title,Stand-in player,--title,Stand-in player: keys|pass
lookalike|a window of the test's other program's class|--plain,1,--topmost,0,--front,--class,RemoteBridgeTestOtherProgram|pass
EOF_CASES
finish
