# shellcheck shell=bash
# What the bats files share beyond bats-assert: a bounded run of a program,
# its output without the CRs a Windows program ends its lines with, and its
# summary line. A bats file loads it with `load ../bats/helper`, and takes
# its inputs from the environment, which CTest sets (cmake -E env).
bats_load_library bats-support
bats_load_library bats-assert

# run_bounded SECONDS COMMAND...: bats' run, COMMAND ended after SECONDS
# (TERM, then KILL 2 s later), standard input from $input (else /dev/null);
# $output and $lines without CRs. A hang fails the test, by its bound.
run_bounded() {
    local seconds=$1
    shift
    run timeout --foreground -k 2 "$seconds" "$@" <"${input:-/dev/null}"
    output=${output//$'\r'/}
    mapfile -t lines <<<"$output"
    # shellcheck disable=SC2154 # set by bats' run
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "$(batslib_print_kv_single_or_multi 8 command "$*" output "$output" |
            batslib_decorate "still running after $seconds s: ended")"
    fi
}

# assert_summary PATTERN [LAST]: the output holds one line at most that
# starts with PATTERN (an extended regular expression), and it is the last
# line when the run passed (status 0): a pass is a run that reached its
# summary, never a status alone. LAST: the last line is LAST, whole, and a
# summary line.
assert_summary() {
    local pattern=$1 summaries last_line=${lines[${#lines[@]} - 1]:-}
    summaries=$(printf '%s\n' "$output" | grep -cE -- "^$pattern") || :
    if [ "$summaries" -gt 1 ]; then
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
            batslib_decorate "$summaries summary lines, where one is the most")"
    elif [ $# -ge 2 ] && [ "$last_line" != "$2" ]; then
        fail "$(batslib_print_kv_single_or_multi 8 expected "$2" 'last line' "$last_line" output "$output" |
            batslib_decorate "the last line differs")"
    elif { [ $# -ge 2 ] || [ "$status" -eq 0 ]; } && ! [[ $last_line =~ ^$pattern ]]; then
        fail "$(batslib_print_kv_single_or_multi 8 'last line' "$last_line" output "$output" |
            batslib_decorate "the last line is no summary")"
    fi
}
