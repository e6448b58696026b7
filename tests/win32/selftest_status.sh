#!/bin/sh
# selftest's verdict is its exit status and its last line, and neither can
# say more than the run showed:
#   - a plug-in with one wrong key (code 37 sends Y, not X) fails the tests
#     of the key table: status 1, "N passed, M failed" with M >= 1, the key's
#     test named;
#   - a test that throws (player.exe beside it is no program) is a failed
#     test, and the run still ends with its summary, status 1 (the
#     framework catches the exception; one that nothing catches ends in
#     abort(), and selftest names the test and ends the run);
#   - a desktop that refuses the front skips the tests that need it, each
#     named: "N passed, 0 failed, M skipped", status 5 (not proven), one line
#     saying why and what to do, and the last line saying what went unproven;
#   - an About box that stays open ends the run within about 15 s, the test
#     named, the summary last, status 1;
#   - a program that takes the front again and again once the tests have
#     begun fails them, and the failures blame the desktop, not the plug-in;
#   - GoogleTest's options and settings, in any case, and the test runners'
#     variables it reads are refused (status 2, named), leaving no file; a
#     part run never exits 0, and a run of no test is a failure;
#   - a report that could not be written (a full disk, no standard output)
#     fails the run, said on standard error.
# The faked desktops (a refused front, a box that stays open) are the
# switches of CHECKS_EXE, selftest's build for the checks alone.
#   selftest_status.sh verdicts|options WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL BUSY_EXE CHECKS_EXE KEY_CLASS
# "verdicts" runs the wrong key, the throw, the refused and the stolen front;
# "options" the box that stays open, the reports that cannot be written and
# what it refuses: two tests, so that they can run in two Wine sessions.
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
cases=$1
wine=$2
selftest=$3
player=$4
plugin=$5
busy_exe=$6
checks_exe=$7
key_window_class=$8
name=$(basename "$plugin")
make_work

# The plug-in's key table holds (action, key) pairs of 32-bit words; codes
# 37, 38, 39 are strokes of X, C, V, side by side. The one X is made a Y.
wrong_key() { # dll
    offsets=$(LC_ALL=C grep -obUaP 'X\x00\x00\x00.{4}C\x00\x00\x00.{4}V\x00\x00\x00' "$1" | cut -d: -f1)
    if [ "$(echo "$offsets" | sed '/^$/d' | wc -l)" -ne 1 ]; then
        echo "selftest_status: the strokes of X, C, V are not found once in $1 (offsets: $offsets)" >&2
        return 1
    fi
    printf 'Y' | dd of="$1" bs=1 seek="$offsets" conv=notrunc 2>/dev/null
}

# Runs selftest in $work/$1 with the rest as its arguments, in the
# environment given by $run_env (NAME=VALUE words, or nothing).
run_case() { # case args...
    case_folder="$work/$1"
    shift
    status=0
    (
        cd "$case_folder" || exit 1
        for setting in ${run_env:-}; do
            export "${setting?}"
        done
        bounded "$bound" "selftest in $case_folder" "$wine" run ./selftest.exe "$@"
    ) </dev/null >"$work/out" 2>&1 || status=$?
}

checks_folder() { # dir
    selftest_folder "$1" "$player" "$plugin"
    cp "$checks_exe" "$1/selftest.exe"
}

verdicts() {
    # --- A plug-in with one wrong key: the key table's tests, a failed verdict.
    selftest_folder "$work/wrong-key" "$selftest" "$player" "$plugin"
    if wrong_key "$work/wrong-key/$name"; then
        run_case wrong-key "--part=KeyTranslation.*"
        summary=$(last_line "$work/out")
        failed=$(echo "$summary" | sed -n 's/^[0-9][0-9]* passed, \([0-9][0-9]*\) failed; a part run: .*/\1/p')
        if [ "$status" -ne 1 ]; then
            fail "one wrong key: exit status $status, expected 1" "$work/out"
        elif [ -z "$failed" ] || [ "$failed" -lt 1 ]; then
            fail "one wrong key: the last line is not \"N passed, M failed\" with M >= 1: \"$summary\"" "$work/out"
        elif ! grep -q '^\[  FAILED  \] KeyTranslation.EveryRow' "$work/out"; then
            fail "one wrong key: KeyTranslation.EveryRow, the test of every row, is not named as failed" "$work/out"
        else
            ok "one wrong key: exit 1, $summary"
        fi
    else
        fail "one wrong key: the plug-in could not be spoilt"
    fi

    # --- A test that throws: player.exe is text, so starting it throws.
    selftest_folder "$work/throws" "$selftest" "$plugin"
    printf 'This is not a program.\r\n' >"$work/throws/player.exe"
    run_case throws "--part=KeyTranslation.EveryRow:RealBinary.EventsReachAPlayerInAnotherProcessInOrder"
    summary=$(last_line "$work/out")
    caught='C++ exception with description "cannot start .*player.exe'
    ended='^selftest: FAILED: RealBinary.EventsReachAPlayerInAnotherProcessInOrder ended the program: abort()'
    if [ "$status" -ne 1 ]; then
        fail "a test that throws: exit status $status, expected 1" "$work/out"
    elif ! echo "$summary" | grep -q '^[01] passed, 1 failed; a part run: 2 of [0-9]* tests, 1 round$'; then
        fail "a test that throws: the last line is not its summary: \"$summary\"" "$work/out"
    elif ! grep -q "$caught" "$work/out" && ! tr -d '\r' <"$work/out" | grep -q "$ended"; then
        fail "a test that throws: neither the exception nor the test that ended the run is named" "$work/out"
    else
        ok "a test that throws: exit 1, $summary"
    fi

    # The checks' build of selftest in a folder of its own, named as the release
    # names it.

    # --- A desktop that refuses the front: the tests that need it, and tests
    # that need only the player out of the front; skips counted, nothing proven.
    checks_folder "$work/refused"
    run_case refused --as-if-the-front-were-refused \
        "--part=EveryStep/FocusSteps.*:KeyTranslation.*:PluginTest.ThePlayerIsFound*:RealBinary.*Cdecl*:RealBinary.Events*"
    summary=$(last_line "$work/out")
    unproven='; not proven: Windows refused selftest the front, and the \([1-9][0-9]*\) tests that need it did not run, '
    unproven="$unproven"'those of "Activate Player" among them; start selftest from a console window in front'
    skipped=$(echo "$summary" | sed -n "s/^[1-9][0-9]* passed, 0 failed, \\([1-9][0-9]*\\) skipped; a part run: .*$unproven.*/\\1 \\2/p")
    named=$(tr -d '\r' <"$work/out" | grep -c '^\[  SKIPPED \] [^ ]* ([0-9]* ms)$')
    if [ "$status" -ne 5 ]; then
        fail "a refused front: exit status $status, expected 5, not proven" "$work/out"
    elif [ -z "$skipped" ] || [ "${skipped% *}" != "${skipped#* }" ]; then
        fail "a refused front: the last line does not count the skips and say what went unproven: \"$summary\"" "$work/out"
    elif [ "$named" -ne "${skipped% *}" ]; then
        fail "a refused front: ${skipped% *} skipped, but $named named as skipped" "$work/out"
    elif [ "$(grep -c '^selftest: Windows refused selftest the front.*start selftest from a console window in front' "$work/out")" -ne 1 ]; then
        fail "a refused front: it is not said once, with what to do" "$work/out"
    elif ! grep -q '^\[  SKIPPED \] KeyTranslation.ActivatePlayerBringsTheKeyWindowToTheFront' "$work/out"; then
        fail "a refused front: the test of \"Activate Player\", which needs the front, was not skipped" "$work/out"
    else
        ok "a refused front: exit 5, $summary"
    fi

    # --- A program that takes the front every 30 ms once the tests have begun:
    # once the first test has started a player (after selftest's own check of
    # the front, which a player would fail), whenever that comes. The tests:
    # the hung player's, and five of the focus steps (each failure waits out
    # the 2 s bound of taking the front): both ways a test meets the front.
    # Whether a test meets it is a race with the thief: on a loaded machine
    # each may take the front in a moment the thief left it. A run in which
    # none failed (status 4) shows nothing of what is checked here, and is
    # made again, up to three runs; a run with failures is judged.
    selftest_folder "$work/stolen" "$selftest" "$player" "$plugin"
    runs=0
    while :; do
        runs=$((runs + 1))
        start_busy "$wine" "$busy_exe" "$work/busy.out" --topmost 0 --steal 30 --steal-after "$key_window_class" \
            --for 120 || exit 1
        run_selftest "$wine" "$work/stolen" "$work/stolen.out" \
            "--part=RealBinary.AHungPlayerNeverBlocksThePlugin:EveryStep/FocusSteps.AnswerAndCalls/1*" || true
        stop_busy
        failed=$(failed_tests "$work/stolen.out")
        { [ "$status" -eq 4 ] && [ "$failed" -eq 0 ] && [ "$runs" -lt 3 ]; } || break
    done
    unblamed=$(unblamed_failures "$work/stolen.out")
    summary=$(last_line "$work/stolen.out")
    if [ "$status" -eq 4 ] && [ "$failed" -eq 0 ]; then
        fail "a stolen front: in $runs runs no test met it (each exit 4, every test passed)" "$work/stolen.out"
    elif [ "$status" -ne 1 ] || [ "$failed" -eq 0 ]; then
        fail "a stolen front: exit status $status, $failed tests failed; expected 1, and failures" "$work/stolen.out"
    elif [ -n "$unblamed" ]; then
        fail "a stolen front: these failures do not say \"the desktop, not the plug-in\": $(echo "$unblamed" | tr '\n' ' ')" \
            "$work/stolen.out"
    else
        ok "a stolen front: exit 1, each of the $failed failed tests blames the desktop (run $runs); $summary"
    fi
}

options() {
    # --- An About box that stays open ends the run, named.
    checks_folder "$work/box-open"
    run_case box-open --as-if-about-boxes-stayed-open --part=PluginTest.ConfigureShowsTheAboutBox
    summary=$(last_line "$work/out")
    stayed='^selftest: FAILED: PluginTest.ConfigureShowsTheAboutBox an About box stayed open 15 s.*; the run cannot go on$'
    if [ "$status" -ne 1 ]; then
        fail "an About box that stays open: exit status $status (124: still running after $bound s), expected 1" "$work/out"
    elif ! tr -d '\r' <"$work/out" | grep -q "$stayed"; then
        fail "an About box that stays open: the test and the box are not named as what ended the run" "$work/out"
    elif ! echo "$summary" | grep -q '^0 passed, 1 failed; a part run: 1 of [0-9]* tests, 1 round$'; then
        fail "an About box that stays open: the last line is not the summary: \"$summary\"" "$work/out"
    else
        ok "an About box that stays open: exit 1, $summary"
    fi

    # --- A report that cannot be written is no pass, whatever the tests did:
    # where the report goes | status.
    selftest_folder "$work/unwritten" "$selftest" "$player" "$plugin"
    lost="selftest: its report could not all be written to standard output"
    while IFS='|' read -r where expected; do
        check_report "a report to $where" "$where" "$expected" "$lost" "$bound" env -C "$work/unwritten" "$wine" run \
            ./selftest.exe --part=KeyTranslation.EveryRow
    done <<EOF_CASES
file|4
full|1
closed|1
EOF_CASES

    # --- What it refuses, and the runs that never pass: case | env | argument | status | a line of its output.
    selftest_folder "$work/options" "$selftest" "$player" "$plugin"
    options_files=$(for file in "$selftest" "$player" "$plugin"; do basename "$file"; done | LC_ALL=C sort | tr '\n' ' ')
    while IFS='|' read -r case run_env argument expected line; do
        [ -n "$case" ] || continue
        if [ -n "$argument" ]; then run_case options "$argument"; else run_case options; fi
        if [ "$status" -ne "$expected" ]; then
            fail "$case: exit status $status, expected $expected" "$work/out"
        elif ! tr -d '\r' <"$work/out" | grep -qF "$line"; then
            fail "$case: no line \"$line\"" "$work/out"
        elif [ "$expected" -ne 2 ] && tr -d '\r' <"$work/out" | tail -n 1 | grep -qx '[0-9]* passed, 0 failed'; then
            fail "$case: its last line reads as a whole run's" "$work/out"
        else
            ok "$case: exit $status, $(tr -d '\r' <"$work/out" | grep -F "$line" | head -n 1 | cut -c1-120)"
        fi
        # Whatever its verdict, a run leaves only the three files it found.
        left=$(find "$work/options" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
        if [ "$left" != "$options_files" ]; then
            fail "$case: it left files behind: $left"
            rm -rf "$work/options"
            selftest_folder "$work/options" "$selftest" "$player" "$plugin"
        fi
    done <<EOF_CASES
a GoogleTest filter||--gtest_filter=NoSuchTest|2|selftest: GoogleTest's options are not for selftest ("--gtest_filter=NoSuchTest" given)
a GoogleTest filter in capitals||--GTEST_FILTER=NoSuchTest|2|selftest: GoogleTest's options are not for selftest ("--GTEST_FILTER=NoSuchTest" given)
the checks' own switch||--as-if-the-front-were-refused|2|selftest: selftest takes no arguments ("--as-if-the-front-were-refused" given)
a filter of nothing||--gtest_filter=-*|2|selftest: GoogleTest's options are not for selftest
another argument||--verbose|2|selftest: selftest takes no arguments ("--verbose" given)
a repeat without a part||--repeat=2|2|selftest: --repeat is for a part run
GTEST_FILTER|GTEST_FILTER=NoSuchTest||2|selftest: GTEST_FILTER is set: selftest always runs its whole suite
gtest_filter in lowercase|gtest_filter=NoSuchTest||2|selftest: gtest_filter is set: selftest always runs its whole suite
a test runner's filter|TESTBRIDGE_TEST_ONLY=NoSuchTest||2|selftest: TESTBRIDGE_TEST_ONLY is set: selftest always runs its whole suite
a test runner's report|XML_OUTPUT_FILE=report.xml||2|selftest: XML_OUTPUT_FILE is set: selftest always runs its whole suite
shards|GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=0||2|selftest: GTEST_
a part that passes||--part=PluginTest.WantedKeysMaskNeverChanges|4|1 passed, 0 failed; a part run: 1 of
a part of no test||--part=NoSuchTest|1|selftest: FAILED: no test ran
EOF_CASES
}

case "$cases" in
verdicts | options) "$cases" ;;
*) echo "usage: selftest_status.sh verdicts|options WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL BUSY_EXE CHECKS_EXE KEY_CLASS" >&2; exit 2 ;;
esac
finish
