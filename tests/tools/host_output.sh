#!/bin/sh
# The host simulator's report where it cannot all be written: a run whose
# report did not get out whole never exits 0, and says why on standard error.
#   host_output.sh WINE HOST_EXE PLUGIN_DLL
set -u
# shellcheck source=shell/report.sh
. "$(dirname "$0")/../../shell/report.sh"
# shellcheck source=shell/cleanup.sh
. "$(dirname "$0")/../../shell/cleanup.sh"
# shellcheck source=shell/waits.sh
. "$(dirname "$0")/../../shell/waits.sh"
wine=$1
host=$2
plugin=$3
make_work

# Every event meets its expectation: only the output can fail the run. Its
# report (about 120 KB) is more than a pipe holds, so a reader that has
# gone is met however soon it went.
i=0
while [ "$i" -lt 3000 ]; do
    printf 'key 44\n'
    i=$((i + 1))
done >"$work/script"
printf 'expect answer 0\n' >>"$work/script"
lost="host: the report could not all be written to standard output"

# to NAME: runs the host with its standard output sent there; its status in
# $status, its standard error in $work/err.
to() {
    status=0
    case $1 in
    file) bounded 60 "host" "$wine" run "$host" "$plugin" "$work/script" >"$work/report" 2>"$work/err" ;;
    full) bounded 60 "host" "$wine" run "$host" "$plugin" "$work/script" >/dev/full 2>"$work/err" ;;
    closed) bounded 60 "host" "$wine" run "$host" "$plugin" "$work/script" >&- 2>"$work/err" ;;
    # head reads one line and ends: the rest meets a pipe with no reader.
    pipe)
        {
            bounded 60 "host" "$wine" run "$host" "$plugin" "$work/script" 2>"$work/err"
            echo $? >"$work/status"
        } | head -n 1 >/dev/null
        status=$(cat "$work/status")
        ;;
    esac </dev/null || status=$?
}

#   where the report goes | expected status | a line of standard error ("" for none)
cases="file|0|
full|1|$lost
closed|1|$lost
pipe|1|$lost"
while IFS='|' read -r where expected said; do
    to "$where"
    if [ "$status" -eq 124 ]; then
        fail "the report to $where: still running after 60 s" "$work/err"
    elif [ "$status" -ne "$expected" ]; then
        fail "the report to $where: exit status $status, expected $expected" "$work/err"
    elif [ -n "$said" ] && ! grep -qF -- "$said" "$work/err"; then
        fail "the report to $where: no \"$said\" on standard error" "$work/err"
    elif [ -z "$said" ] && grep -qF -- "$lost" "$work/err"; then
        fail "the report to $where: said to be lost, though it was written" "$work/err"
    elif [ "$where" = file ] && [ "$(tail -n 1 "$work/report" | tr -d '\r')" != "host: 3000 events; 1 of 1 expectations met; 0 bad lines" ]; then
        fail "the report to $where: not whole, its summary last" "$work/report"
    else
        ok "the report to $where: exit $status${said:+, \"$said\"}"
    fi
done <<EOF_CASES
$cases
EOF_CASES
finish
