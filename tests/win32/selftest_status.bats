#!/usr/bin/env bats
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
# switches of CHECKS_SELFTEST, selftest's build for the checks alone.
# "verdicts: " cases run the wrong key, the throw, the refused and the stolen
# front; "options: " cases the box that stays open, the reports that cannot
# be written and what it refuses: two CTest tests (bats --filter), so that
# they can run in two Wine sessions.
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= PLUGIN= BUSY_DESKTOP= CHECKS_SELFTEST=
#   KEY_CLASS= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

name=$(basename "$PLUGIN")

# The plug-in's key table holds (action, key) pairs of 32-bit words; codes
# 37, 38, 39 are strokes of X, C, V, side by side. The one X is made a Y.
wrong_key() { # dll
    local offsets
    offsets=$(LC_ALL=C grep -obUaP 'X\x00\x00\x00.{4}C\x00\x00\x00.{4}V\x00\x00\x00' "$1" | cut -d: -f1)
    [ "$(sed '/^$/d' <<<"$offsets" | wc -l)" -eq 1 ] ||
        fail "the strokes of X, C, V are not found once in $1 (offsets: $offsets)"
    printf 'Y' | dd of="$1" bs=1 seek="$offsets" conv=notrunc 2>/dev/null
}

# checks_folder DIR: the checks' build of selftest in a folder of its own,
# named as the release names it.
checks_folder() {
    selftest_folder "$1" "$PLAYER_PROGRAM" "$PLUGIN"
    cp "$CHECKS_SELFTEST" "$1/selftest.exe"
}

@test "verdicts: one wrong key fails the key table's tests, the test of every row named" {
    local folder=$BATS_TEST_TMPDIR/wrong-key
    selftest_folder "$folder" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    wrong_key "$folder/$name"
    run_selftest "$folder" "--part=KeyTranslation.*"
    assert_failure 1
    assert_regex "$last" '^[0-9]+ passed, [1-9][0-9]* failed; a part run: '
    assert_line --regexp '^\[  FAILED  \] KeyTranslation.EveryRow'
}

@test "verdicts: a test that throws is a failed test, the summary still last" {
    local folder=$BATS_TEST_TMPDIR/throws
    # player.exe is text, so starting it throws.
    selftest_folder "$folder" "$SELFTEST" "$PLUGIN"
    printf 'This is not a program.\r\n' >"$folder/player.exe"
    run_selftest "$folder" "--part=KeyTranslation.EveryRow:RealBinary.EventsReachAPlayerInAnotherProcessInOrder"
    assert_failure 1
    assert_regex "$last" '^[01] passed, 1 failed; a part run: 2 of [0-9]+ tests, 1 round$'
    # The exception caught, or the test that ended the run named.
    assert_line --regexp \
        'C\+\+ exception with description "cannot start .*player\.exe|^selftest: FAILED: RealBinary\.EventsReachAPlayerInAnotherProcessInOrder ended the program: abort\(\)'
}

# The tests that need the front, and tests that need only the player out of
# the front; skips counted, nothing proven.
@test "verdicts: a refused front skips the tests that need it, each named, and proves nothing" {
    local folder=$BATS_TEST_TMPDIR/refused unproven skipped named
    checks_folder "$folder"
    run_selftest "$folder" --as-if-the-front-were-refused \
        "--part=EveryStep/FocusSteps.*:KeyTranslation.*:PluginTest.ThePlayerIsFound*:RealBinary.*Cdecl*:RealBinary.Events*"
    assert_failure 5
    unproven='; not proven: Windows refused selftest the front, and the \([1-9][0-9]*\) tests that need it did not run, '
    unproven="$unproven"'those of "Activate Player" among them; start selftest from a console window in front'
    skipped=$(sed -n "s/^[1-9][0-9]* passed, 0 failed, \\([1-9][0-9]*\\) skipped; a part run: .*$unproven.*/\\1 \\2/p" <<<"$last")
    # The skips counted twice alike: in the count and in what went unproven.
    assert [ -n "$skipped" ]
    assert_equal "${skipped% *}" "${skipped#* }"
    named=$(grep -c '^\[  SKIPPED \] [^ ]* ([0-9]* ms)$' <<<"$output" || :)
    assert_equal "$named" "${skipped% *}"
    assert_equal "$(grep -c '^selftest: Windows refused selftest the front.*start selftest from a console window in front' <<<"$output")" 1
    assert_line --regexp '^\[  SKIPPED \] KeyTranslation.ActivatePlayerBringsTheKeyWindowToTheFront'
}

# A program that takes the front every 30 ms once the tests have begun: once
# the first test has started a player (after selftest's own check of the
# front, which a player would fail), whenever that comes. The tests: the
# hung player's, and five of the focus steps (each failure waits out the 2 s
# bound of taking the front): both ways a test meets the front. Whether a
# test meets it is a race with the thief: on a loaded machine each may take
# the front in a moment the thief left it. A run in which none failed
# (status 4) shows nothing of what is checked here, and is made again, up to
# three runs; a run with failures is judged.
@test "verdicts: a stolen front fails tests, and each failure blames the desktop" {
    local folder=$BATS_TEST_TMPDIR/stolen runs=0 failed
    selftest_folder "$folder" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    while :; do
        runs=$((runs + 1))
        start_busy --topmost 0 --steal 30 --steal-after "$KEY_CLASS" --for 120
        run_selftest "$folder" "--part=RealBinary.AHungPlayerNeverBlocksThePlugin:EveryStep/FocusSteps.AnswerAndCalls/1*"
        stop_background "$busy"
        failed=$(failed_tests)
        { [ "$status" -eq 4 ] && [ "$failed" -eq 0 ] && [ "$runs" -lt 3 ]; } || break
    done
    [ "$status" -ne 4 ] || [ "$failed" -ne 0 ] ||
        fail "in $runs runs no test met the stolen front (each exit 4, every test passed)"
    assert_failure 1
    assert [ "$failed" -gt 0 ]
    assert_equal "$(unblamed_failures)" ""
}

@test "options: an About box that stays open ends the run, the test and the box named" {
    local folder=$BATS_TEST_TMPDIR/box-open
    checks_folder "$folder"
    run_selftest "$folder" --as-if-about-boxes-stayed-open --part=PluginTest.ConfigureShowsTheAboutBox
    assert_failure 1
    assert_line --regexp '^selftest: FAILED: PluginTest.ConfigureShowsTheAboutBox an About box stayed open 15 s.*; the run cannot go on$'
    assert_regex "$last" '^0 passed, 1 failed; a part run: 1 of [0-9]+ tests, 1 round$'
}

# report_to WHERE STATUS: selftest's report sent to WHERE exits STATUS, and
# says it was lost when it was: a report that cannot be written is no pass,
# whatever the tests did.
report_to() {
    selftest_folder "$BATS_TEST_TMPDIR/unwritten" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    run_report "$1" "$bound" env -C "$BATS_TEST_TMPDIR/unwritten" "$WINE_SCRIPT" run ./selftest.exe \
        --part=KeyTranslation.EveryRow
    assert_report "$1" "$2" "selftest: its report could not all be written to standard output"
}

@test "options: a report to a file: a part run that passed, nothing said lost" {
    report_to file 4
}

@test "options: a report to a full disk fails the run, said on standard error" {
    report_to full 1
}

@test "options: a report to a closed output fails the run, said on standard error" {
    report_to closed 1
}

# options_run ENV ARGUMENT STATUS LINE: selftest, with ENV (NAME=VALUE words, or
# nothing) and ARGUMENT (or none), exits STATUS and prints LINE; a run that
# is not refused never reads as a whole run's; and whatever its verdict, it
# leaves only the three files it found.
options_run() {
    local folder=$BATS_TEST_TMPDIR/options setting
    selftest_folder "$folder" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    local -a environment=()
    for setting in $1; do environment+=("$setting"); done
    run_bounded "$bound" env -C "$folder" "${environment[@]}" "$WINE_SCRIPT" run ./selftest.exe ${2:+"$2"}
    assert_failure "$3"
    assert_output --partial "$4"
    [ "$3" -eq 2 ] || refute_regex "$(last_line)" '^[0-9]* passed, 0 failed$'
    assert_equal "$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')" \
        "$(for file in "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"; do basename "$file"; done | LC_ALL=C sort | tr '\n' ' ')"
}

@test "options: a GoogleTest filter is refused" {
    options_run "" --gtest_filter=NoSuchTest 2 \
        'selftest: GoogleTest'\''s options are not for selftest ("--gtest_filter=NoSuchTest" given)'
}

@test "options: a GoogleTest filter in capitals is refused" {
    options_run "" --GTEST_FILTER=NoSuchTest 2 \
        'selftest: GoogleTest'\''s options are not for selftest ("--GTEST_FILTER=NoSuchTest" given)'
}

@test "options: the checks' own switch is refused" {
    options_run "" --as-if-the-front-were-refused 2 \
        'selftest: selftest takes no arguments ("--as-if-the-front-were-refused" given)'
}

@test "options: a filter of nothing is refused" {
    options_run "" '--gtest_filter=-*' 2 'selftest: GoogleTest'\''s options are not for selftest'
}

@test "options: another argument is refused" {
    options_run "" --verbose 2 'selftest: selftest takes no arguments ("--verbose" given)'
}

@test "options: a repeat without a part is refused" {
    options_run "" --repeat=2 2 'selftest: --repeat is for a part run'
}

@test "options: GTEST_FILTER set is refused" {
    options_run GTEST_FILTER=NoSuchTest "" 2 'selftest: GTEST_FILTER is set: selftest always runs its whole suite'
}

@test "options: gtest_filter in lowercase set is refused" {
    options_run gtest_filter=NoSuchTest "" 2 'selftest: gtest_filter is set: selftest always runs its whole suite'
}

@test "options: a test runner's filter set is refused" {
    options_run TESTBRIDGE_TEST_ONLY=NoSuchTest "" 2 \
        'selftest: TESTBRIDGE_TEST_ONLY is set: selftest always runs its whole suite'
}

@test "options: a test runner's report set is refused" {
    options_run XML_OUTPUT_FILE=report.xml "" 2 'selftest: XML_OUTPUT_FILE is set: selftest always runs its whole suite'
}

@test "options: shards set are refused" {
    options_run "GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=0" "" 2 'selftest: GTEST_'
}

@test "options: a part that passes exits 4, not 0" {
    options_run "" --part=PluginTest.WantedKeysMaskNeverChanges 4 '1 passed, 0 failed; a part run: 1 of'
}

@test "options: a part of no test is a failure" {
    options_run "" --part=NoSuchTest 1 'selftest: FAILED: no test ran'
}
