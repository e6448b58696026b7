#!/usr/bin/env bats
# The verdicts of the bats files' own helpers (helper.bash, selftest.bash),
# on which their cases rest where bats-assert has no word: a bounded run
# that hangs fails, named; a summary is once and last; a lost report is
# said; a background program is ready by its own word.
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/selftest.bash"

# judged OUTPUT STATUS CHECK...: CHECK on a run that printed OUTPUT and
# exited STATUS.
judged() {
    output=$1 status=$2
    mapfile -t lines <<<"$output"
    shift 2
    "$@"
}

@test "a program a case starts has the PATH bats was given, not bats' own folder first" {
    run sh -c 'echo "$PATH"'
    assert_success
    refute_output --partial "$BATS_LIBEXEC"
}

@test "a bounded run keeps its status and drops the CRs" {
    run_bounded 10 sh -c 'printf "one\r\ntwo\r\n"; exit 3'
    assert_failure 3
    assert_equal "$output" $'one\ntwo'
    assert_equal "${lines[1]}" two
}

@test "a bounded run over its bound fails, named" {
    run run_bounded 1 sleep 30
    assert_failure
    assert_output --partial 'still running after 1 s: ended'
}

@test "a bounded run that ignores TERM is killed, and still fails" {
    run run_bounded 1 sh -c 'trap "" TERM; exec sleep 30'
    assert_failure
    assert_output --partial 'still running after 1 s: ended'
}

@test "its input is \$input" {
    input=$BATS_TEST_TMPDIR/in
    echo typed >"$input"
    run_bounded 10 cat
    assert_output typed
}

@test "a pass with its summary last passes" {
    judged $'a line\nsum: 1 of 1' 0 assert_summary 'sum: '
}

@test "a pass without its summary fails" {
    run judged 'a line' 0 assert_summary 'sum: '
    assert_failure
    assert_output --partial 'the last line is no summary'
}

@test "a pass with its summary not last fails" {
    run judged $'sum: 1 of 1\na line' 0 assert_summary 'sum: '
    assert_failure
    assert_output --partial 'the last line is no summary'
}

@test "another status passes without its summary" {
    judged usage 2 assert_summary 'sum: '
}

@test "two summaries fail, whatever the status" {
    run judged $'sum: 1 of 1\nsum: 2 of 2' 1 assert_summary 'sum: '
    assert_failure
    assert_output --partial '2 summary lines, where one is the most'
}

@test "the last line as given passes; another fails" {
    judged $'a line\nsum: 1 of 1' 1 assert_summary 'sum: ' 'sum: 1 of 1'
    run judged 'sum: 1 of 12' 1 assert_summary 'sum: ' 'sum: 1 of 1'
    assert_failure
    assert_output --partial 'the last line differs'
}

@test "a report lost to a full disk and said so passes" {
    run_report full 10 sh -c 'echo report || echo lost >&2; exit 1'
    assert_report full 1 lost
}

@test "a report lost without a word fails" {
    run_report full 10 sh -c 'echo report; exit 1'
    run assert_report full 1 lost
    assert_failure
}

@test "a report written but said lost fails" {
    run_report file 10 sh -c 'echo report; echo lost >&2'
    run assert_report file 0 lost
    assert_failure
}

@test "a report to a pipe whose reader went keeps its status" {
    run_report pipe 10 sh -c 'trap "" PIPE; echo one; sleep 0.2; echo two || echo lost >&2; exit 3'
    assert_report pipe 3 lost
}

@test "the last line of selftest is its own, not a client error of Wine after it" {
    judged $'summary\nwine client error:1a4: ' 1 true
    assert_equal "$(last_line)" summary
}

@test "a program in the background is ready by its own word, not by what an earlier one left" {
    echo ready >"$BATS_TEST_TMPDIR/log"
    # shellcheck disable=SC2016 # $0 is the inner shell's
    start_background "$BATS_TEST_TMPDIR/log" ready 10 sh -c 'sleep 1; touch "$0.started"; echo ready; exec sleep 30' \
        "$BATS_TEST_TMPDIR/x"
    [ -e "$BATS_TEST_TMPDIR/x.started" ]
}

@test "a program in the background that never gets ready fails the case" {
    run start_background "$BATS_TEST_TMPDIR/log" ready 1 sleep 30
    assert_failure
    assert_output --partial 'no "ready" within 1 s'
}
