#!/bin/sh
# The host simulator's report where it cannot all be written: a run whose
# report did not get out whole never exits 0, and says why on standard error.
#   host_output.sh WINE HOST_EXE PLUGIN_DLL
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/tools/side_by_side.sh
. "$(dirname "$0")/side_by_side.sh"
wine=$1
host=$2
plugin=$3
make_work

# Every event meets its expectation: only the output can fail the run. The
# long script's report (about 120 KB) is more than a pipe holds, so a reader
# that has gone is met however soon it went; a full disk and a closed output
# refuse the first write, and the short script's one event shows them.
printf 'key 44\nexpect answer 0\n' >"$work/short"
i=0
while [ "$i" -lt 3000 ]; do
    printf 'key 44\n'
    i=$((i + 1))
done >"$work/long"
printf 'expect answer 0\n' >>"$work/long"
lost="host: the report could not all be written to standard output"

# report_case WHERE STATUS SCRIPT: the script's report sent to WHERE, and the
# run's status; a file gets the report whole, its summary last.
report_case() {
    check_report "the report to $1" "$1" "$2" "$lost" 60 "$wine" run "$host" "$plugin" "$scripts/$3" || return 0
    [ "$1" = file ] || return 0
    if [ "$(tail -n 1 "$work/report" | tr -d '\r')" = "host: 3000 events; 1 of 1 expectations met; 0 bad lines" ]; then
        ok "the report to a file: whole, its summary last"
    else
        fail "the report to a file: not whole, its summary last" "$work/report"
    fi
}

# Where the report goes | expected status | script: each case side by side
# (each in a folder of its own, its $work).
scripts=$work
while IFS='|' read -r where expected script; do
    side_by_side report_case "$where" "$expected" "$script"
done <<EOF_CASES
file|0|long
full|1|short
closed|1|short
pipe|1|long
EOF_CASES
side_by_side_done
finish
