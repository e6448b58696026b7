#!/usr/bin/env bats
# The host simulator's report where it cannot all be written: a run whose
# report did not get out whole never exits 0, and says why on standard error.
# Its cases run side by side (bats --jobs), each on a Wine desktop of its own.
#   WINE_SCRIPT= HOST= PLUGIN= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

lost="host: the report could not all be written to standard output"

# Every event meets its expectation: only the output can fail the run. The
# long script's report (about 120 KB) is more than a pipe holds, so a reader
# that has gone is met however soon it went; a full disk and a closed output
# refuse the first write, and the short script's one event shows them.
setup() {
    own_desktop
    printf 'key 44\nexpect answer 0\n' >"$BATS_TEST_TMPDIR/short"
    # One command, not a loop: bats traces each command a case runs.
    # shellcheck disable=SC2046 # one word a line
    printf 'key 44\n%.0s' $(seq 3000) >"$BATS_TEST_TMPDIR/long"
    printf 'expect answer 0\n' >>"$BATS_TEST_TMPDIR/long"
}

# report_to WHERE STATUS SCRIPT: the script's report sent to WHERE, and the
# run's status.
report_to() {
    run_report "$1" 60 "$WINE_SCRIPT" run "$HOST" "$PLUGIN" "$BATS_TEST_TMPDIR/$3"
    assert_report "$1" "$2" "$lost"
}

@test "the report to a file: whole, its summary last, nothing said lost" {
    report_to file 0 long
    assert_equal "$(tail -n 1 "$BATS_TEST_TMPDIR/report" | tr -d '\r')" \
        "host: 3000 events; 1 of 1 expectations met; 0 bad lines"
}

@test "the report to a full disk: status 1, said lost" {
    report_to full 1 short
}

@test "the report to a closed output: status 1, said lost" {
    report_to closed 1 short
}

@test "the report to a reader that went: status 1, said lost" {
    report_to pipe 1 long
}
