# shellcheck shell=sh
# Checking a command: run bounded, its status and its output checked, one ok
# or FAIL line. Sourced, never run; needs shell/report.sh (ok, fail) and
# shell/waits.sh (bounded), sourced before it.
command -v fail >/dev/null 2>&1 || { echo "shell/check_command.sh needs shell/report.sh sourced before it" >&2; exit 2; }
command -v bounded >/dev/null 2>&1 || { echo "shell/check_command.sh needs shell/waits.sh sourced before it" >&2; exit 2; }

# check_command NAME STATUS TEXT SECONDS COMMAND...: runs COMMAND in the
# current folder, bounded by SECONDS, standard input from $check_input (else
# /dev/null), both outputs to $check_output (else $work/out). ok NAME when it
# exited STATUS and printed each line of TEXT (none when TEXT is empty), each
# as a part of a line, CRs ignored (a Windows program's lines end in CRLF);
# else fail, saying what differed, with the end of its output. Returns 0 when
# ok; COMMAND's status is $check_status.
check_command() {
    check_name=$1 check_expected=$2 check_text=$3 check_seconds=$4
    shift 4
    # shellcheck disable=SC2154 # $work is the sourcing script's (make_work)
    check_out=${check_output:-$work/out}
    check_status=0
    bounded "$check_seconds" "$check_name" "$@" <"${check_input:-/dev/null}" >"$check_out" 2>&1 ||
        check_status=$?
    if [ "$check_status" -eq 124 ]; then
        fail "$check_name: still running after $check_seconds s" "$check_out"
        return 1
    elif [ "$check_status" -ne "$check_expected" ]; then
        fail "$check_name: exit status $check_status, expected $check_expected" "$check_out"
        return 1
    fi
    check_shown=""
    while IFS= read -r check_line; do
        [ -n "$check_line" ] || continue
        if ! tr -d '\r' <"$check_out" | grep -qF -- "$check_line"; then
            fail "$check_name: no \"$check_line\" in its output" "$check_out"
            return 1
        fi
        [ -n "$check_shown" ] || check_shown=": $(tr -d '\r' <"$check_out" | grep -F -- "$check_line" | head -n 1)"
    done <<EOF_CHECK_TEXT
$check_text
EOF_CHECK_TEXT
    ok "$check_name$check_shown"
}
