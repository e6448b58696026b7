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
# Stricter, when set before the call (empty or unset, each is as above):
#   check_match=line   each line of TEXT is a whole line of the output, not a
#                      part of one (check_match=part); a line of TEXT after
#                      "re:" is then a basic regular expression for a whole
#                      line
#   check_summary=BRE  what a summary line starts with: the output holds one
#                      at most, and a run that exited 0 passes only with one
#                      as its last line
#   check_last=LINE    the output's last line is LINE, whole ("re:" as with
#                      check_match=line), and, with check_summary, a summary
#                      line: then its one summary
# Its two halves serve a run made another way (in the background, or cut
# short by a signal): check_run runs, check_result judges; check_text checks
# more lines of the same output.
check_command() {
    check_command_name=$1 check_command_status=$2 check_command_text=$3
    shift 3
    check_run "$check_command_name" "$@"
    check_result "$check_command_name" "$check_command_status" "$check_command_text"
}

# check_run NAME SECONDS COMMAND...: check_command's run alone: COMMAND's
# status in $check_status, its output in $check_output (else $work/out).
check_run() {
    check_name=$1 check_seconds=$2
    shift 2
    # shellcheck disable=SC2154 # $work is the sourcing script's (make_work)
    check_out=${check_output:-$work/out}
    check_status=0
    bounded "$check_seconds" "$check_name" "$@" <"${check_input:-/dev/null}" >"$check_out" 2>&1 ||
        check_status=$?
}

# check_result NAME STATUS TEXT: check_command's verdict alone, on the run
# whose status is $check_status and whose output is in $check_output (else
# $work/out). Returns 0 when ok.
check_result() {
    check_name=$1
    check_out=${check_output:-$work/out}
    if [ "$check_status" -eq 124 ]; then
        fail "$check_name: still running after ${check_seconds:-its bound} s" "$check_out"
        return 1
    elif [ "$check_status" -ne "$2" ]; then
        fail "$check_name: exit status $check_status, expected $2" "$check_out"
        return 1
    fi
    check_lines "$3" || return 1
    check_last_line=$(tr -d '\r' <"$check_out" | tail -n 1)
    if [ -n "${check_last:-}" ] && ! check_line_is "$check_last_line" "$check_last"; then
        fail "$check_name: the last line is not \"$check_last\"" "$check_out"
        return 1
    fi
    if [ -n "${check_summary:-}" ]; then
        check_summaries=$(tr -d '\r' <"$check_out" | grep -c -- "^$check_summary") || :
        if [ "$check_summaries" -gt 1 ]; then
            fail "$check_name: $check_summaries summary lines, where one is the most" "$check_out"
            return 1
        elif [ -n "${check_last:-}" ] && ! check_summary_is "$check_last_line"; then
            fail "$check_name: the last line, \"$check_last\", is no summary" "$check_out"
            return 1
        elif [ "$check_status" -eq 0 ] && ! check_summary_is "$check_last_line"; then
            # A pass is a run that reached its summary, never a status alone.
            fail "$check_name: exit status 0 without the summary as the last line" "$check_out"
            return 1
        fi
    fi
    ok "$check_name$check_shown"
}

# check_text NAME TEXT: more lines the last run must have printed, as
# $check_match says, with no word on its status or its summary: ok NAME, or
# fail. Returns 0 when ok.
check_text() {
    check_name=$1
    check_out=${check_output:-$work/out}
    check_lines "$2" || return 1
    ok "$check_name$check_shown"
}

# check_lines TEXT: fails $check_name, naming the first line of TEXT that
# the output does not hold; else $check_shown is ": " and the output's line
# where the first line of TEXT was found (nothing when TEXT is empty).
check_lines() {
    check_shown=""
    case ${check_match:-part} in
    part | line) ;;
    *)
        fail "$check_name: check_match is part or line, not \"$check_match\""
        return 1
        ;;
    esac
    while IFS= read -r check_line; do
        [ -n "$check_line" ] || continue
        if ! check_find "$check_line"; then
            if [ "${check_match:-part}" = line ]; then
                fail "$check_name: no line \"$check_line\" in its output" "$check_out"
            else
                fail "$check_name: no \"$check_line\" in its output" "$check_out"
            fi
            return 1
        fi
        [ -n "$check_shown" ] || check_shown=": $check_found"
    done <<EOF_CHECK_TEXT
$1
EOF_CHECK_TEXT
}

# check_find LINE: whether the output holds LINE, as $check_match says (a
# regular expression grep cannot read holds nothing); the first line found is
# $check_found.
check_find() {
    case ${check_match:-part}:$1 in
    line:re:*) check_found=$(tr -d '\r' <"$check_out" | grep -x -- "${1#re:}") ;;
    line:*) check_found=$(tr -d '\r' <"$check_out" | grep -xF -- "$1") ;;
    *) check_found=$(tr -d '\r' <"$check_out" | grep -F -- "$1") ;;
    esac && check_found=${check_found%%"$check_newline"*}
}

check_newline='
'

# check_line_is LINE WANTED: whether LINE is WANTED, whole, or, for a WANTED
# after "re:", matches that basic regular expression whole.
check_line_is() {
    case $2 in
    re:*) printf '%s\n' "$1" | grep -qx -- "${2#re:}" ;;
    *) [ "$1" = "$2" ] ;;
    esac
}

# check_summary_is LINE: whether LINE is a summary line.
check_summary_is() {
    printf '%s\n' "$1" | grep -q -- "^$check_summary"
}

# check_report NAME WHERE STATUS LOST SECONDS COMMAND...: runs COMMAND
# bounded, standard input from /dev/null, its standard output sent to WHERE:
# "file" ($work/report), "full" (/dev/full), "closed", or "pipe" (a reader
# that takes one line and goes); its standard error in $work/err. ok NAME
# when it exited STATUS and, its report lost (WHERE not a file), said LOST
# on standard error, or, its report written, did not; else fail. Returns 0
# when ok; COMMAND's status is $check_status.
check_report() {
    report_name=$1 report_where=$2 report_expected=$3 report_lost=$4 report_seconds=$5
    shift 5
    check_status=0
    case $report_where in
    file) bounded "$report_seconds" "$report_name" "$@" >"$work/report" 2>"$work/err" </dev/null || check_status=$? ;;
    full) bounded "$report_seconds" "$report_name" "$@" >/dev/full 2>"$work/err" </dev/null || check_status=$? ;;
    closed) bounded "$report_seconds" "$report_name" "$@" >&- 2>"$work/err" </dev/null || check_status=$? ;;
    pipe)
        {
            bounded "$report_seconds" "$report_name" "$@" 2>"$work/err" </dev/null
            echo $? >"$work/report-status"
        } | head -n 1 >/dev/null
        check_status=$(cat "$work/report-status")
        ;;
    *)
        fail "$report_name: a report goes to file, full, closed or pipe, not \"$report_where\""
        return 1
        ;;
    esac
    if [ "$check_status" -eq 124 ]; then
        fail "$report_name: still running after $report_seconds s" "$work/err"
    elif [ "$check_status" -ne "$report_expected" ]; then
        fail "$report_name: exit status $check_status, expected $report_expected" "$work/err"
    elif [ "$report_where" != file ] && ! grep -qF -- "$report_lost" "$work/err"; then
        fail "$report_name: no \"$report_lost\" on standard error" "$work/err"
    elif [ "$report_where" = file ] && grep -qF -- "$report_lost" "$work/err"; then
        fail "$report_name: said to be lost, though it was written" "$work/err"
    else
        ok "$report_name: exit $check_status"
        return 0
    fi
    return 1
}
