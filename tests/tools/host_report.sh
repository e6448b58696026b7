#!/bin/sh
# shellcheck disable=SC2016 # the at_exit actions expand when they run
# The host simulator's report against the stand-in player, read from the
# outside: the whole report of a script holding every kind of line, the
# README's demo excerpt within the demo's real report, a wait that waits,
# and lines the player logged before the run credited to no event.
#   host_report.sh WINE HOST_EXE PLUGIN_DLL PLAYER_EXE
# With HOST_REPORT_SAVE=FILE it also writes the report it got, masked, to
# FILE: ./dev test --update-report sets it, and puts that file in place of
# tests/tools/report.expected (to be read over in git diff before it is
# committed). A test run writes no tracked file.
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/tools/seen_player.sh
. "$(dirname "$0")/seen_player.sh"
wine=$1
host=$2
plugin=$3
player_exe=$4
here=$(cd "$(dirname "$0")" && pwd)
readme=$here/../../README.md
demo_script=$here/../../tools/host/demo.script
demo_command=$here/../../commands/demo.sh
make_work
fail_lines=60

# The parts of a report that differ from run to run, and nothing else: the
# path of the plug-in (as given, and as Windows sees it under Wine), the
# folders of the script and the player's log, and a mark's run number.
mask() {
    # Through the environment: awk -v would read the backslashes as escapes.
    unix=$plugin windows=$(windows_path "$plugin") here_windows=$(windows_path "$here") \
        work_windows=$(windows_path "$work") awk '
        function replace(text, what, by,    at, out) {
            out = ""
            while ((at = index(text, what)) > 0) {
                out = out substr(text, 1, at - 1) by
                text = substr(text, at + length(what))
            }
            return out text
        }
        BEGIN { windows = ENVIRON["windows"]; unix = ENVIRON["unix"]; here = ENVIRON["here_windows"]
                work = ENVIRON["work_windows"] }
        { sub(/\r$/, ""); line = replace(replace($0, windows, "<PLUGIN>"), unix, "<PLUGIN>")
          line = replace(replace(line, here, "<TESTS>"), work, "<WORK>")
          gsub(/mark [0-9]+\./, "mark <RUN>.", line); print line }' "$1"
}

# host_run NAME SCRIPT [HOST_ARGUMENT...]: one run against the player, its
# report in $work/NAME.out, its status in $host_status.
host_run() {
    run_name=$1
    run_script=$2
    shift 2
    host_status=0
    bounded 60 "host_report: $run_name" "$wine" run "$host" "$@" --player-log "$work/player.log" --answer-about \
        "$plugin" "$run_script" </dev/null >"$work/$run_name.out" 2>&1 || host_status=$?
}

# A run is judged by what it showed: a summary line, then its status.
reached_summary() {
    grep -q '^host: [0-9]* events; ' "$work/$1.out"
}

start_seen_player "$wine" "$player_exe" "$work/player.log" "$host" "$plugin" || exit 1
# A player stopped below must go on before it can end.
at_exit 'kill -CONT "$player" 2>/dev/null'

# --- The whole report ------------------------------------------------------
expected=$here/report.expected
host_run report "$here/report.script"
mask "$work/report.out" >"$work/report.masked"
if [ -n "${HOST_REPORT_SAVE:-}" ]; then
    cp "$work/report.masked" "$HOST_REPORT_SAVE"
fi
if ! reached_summary report; then
    fail "the report of report.script: no summary line (status $host_status)" "$work/report.out"
elif [ "$host_status" -ne 1 ]; then
    fail "the report of report.script: status $host_status, expected 1 (it holds expectations not met)" \
        "$work/report.out"
elif ! diff -u --label "expected (tests/tools/report.expected)" --label "the host's report, masked" \
    "$expected" "$work/report.masked" >"$work/report.diff"; then
    # The whole difference, from its first line.
    fail_lines=$(wc -l <"$work/report.diff")
    fail "the report of report.script differs from tests/tools/report.expected (- expected, + got):" \
        "$work/report.diff"
    fail_lines=60
else
    ok "the whole report of report.script, line by line"
fi

# --- The README's excerpt within the demo's real report -------------------
# The excerpt is the README's code block after "an excerpt:": the host's
# lines up to its summary, then a blank line and the line ./dev demo adds.
awk 'done { next }
    /an excerpt:$/ { want = 1; next }
    want && /^```/ { if (inside) { done = 1 } else { inside = 1 }; next }
    inside { print }' "$readme" >"$work/excerpt"
# Up to the host's summary; the module's path, which names the reader's own
# folder, is compared by its form alone.
plugin_pattern=$(basename "$plugin" | sed 's/[.]/\\./g')
loaded_as_plugin() {
    sed "s/^host: loaded .*\\\\$plugin_pattern\r*\$/host: loaded <PLUGIN>/" "$1"
}
loaded_as_plugin "$work/excerpt" | sed -n '1,/^host: [0-9]* events; /p' >"$work/excerpt.host"
sed '1,/^host: [0-9]* events; /d' "$work/excerpt" >"$work/excerpt.dev"
host_run demo "$demo_script"
loaded_as_plugin "$work/demo.out" >"$work/demo.masked"
# The report in blocks: a line and the indented lines under it. Each block
# of the excerpt must be a block of the report, whole, and in the same order;
# the first block not found so is printed.
awk 'function add(block) { if (NR == FNR) want[++wanted] = block; else got[++gotten] = block }
    FNR == 1 && block != "" { add(block); block = "" }
    { sub(/\r$/, "") }
    /^ / { block = block "\n" $0; next }
    { if (block != "") add(block); block = $0 }
    END {
        add(block)
        at = 1
        for (i = 1; i <= gotten && at <= wanted; i++)
            if (got[i] == want[at]) at++
        if (at <= wanted) { print want[at]; exit 1 }
    }' "$work/excerpt.host" "$work/demo.masked" >"$work/excerpt.missing"
if ! [ -s "$work/excerpt.host" ] || ! grep -q '^host: [0-9]* events; ' "$work/excerpt.host"; then
    fail "README: no excerpt of the demo's report found after \"an excerpt:\"" "$work/excerpt"
elif ! reached_summary demo || [ "$host_status" -ne 0 ]; then
    fail "the demo script: status $host_status, or no summary line" "$work/demo.out"
elif [ -s "$work/excerpt.missing" ]; then
    fail "the README's excerpt is not the demo's report: this block of it is not found, whole and in order, in the report" \
        "$work/excerpt.missing"
elif [ "$(grep -c . "$work/excerpt.dev")" -ne 1 ] ||
    ! grep -qF "echo \"$(grep . "$work/excerpt.dev")\"" "$demo_command"; then
    fail "the README's excerpt: the line after the host's summary is not what ./dev demo prints last" \
        "$work/excerpt.dev"
else
    ok "the README's excerpt is, line by line and in order, part of the demo's real report"
fi

# --- A wait waits ----------------------------------------------------------
# Timed from the report's own lines as they appear: the wait's line comes
# before its pause, the next event's after it. A look that came so late (a
# loaded machine) that both lines were already there tells nothing: the run
# is tried again, three runs at most.
printf 'focus\nwait 1000\nfocus\n' >"$work/wait.script"
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}
waited=""
late_looks=0
for _ in 1 2 3; do
    bounded 30 "host_report: wait 1000" "$wine" run "$host" "$plugin" "$work/wait.script" </dev/null \
        >"$work/wait.out" 2>&1 &
    waiter=$!
    # shellcheck disable=SC2016 # expands when it runs
    at_exit 'kill "$waiter" 2>/dev/null'
    waited_from=""
    late=no
    tries=0
    while [ "$tries" -lt 3000 ]; do
        running=yes
        kill -0 "$waiter" 2>/dev/null || running=no
        if [ -z "$waited_from" ] && grep -q '^line 2: wait 1000 ms' "$work/wait.out"; then
            if grep -q '^line 3: ' "$work/wait.out"; then
                late=yes
                break
            fi
            waited_from=$(now_ms)
        fi
        if [ -n "$waited_from" ] && grep -q '^line 3: focus' "$work/wait.out"; then
            waited=$(($(now_ms) - waited_from))
            break
        fi
        # Ended, and looked at once more after its end: nothing more will come.
        [ "$running" = yes ] || break
        tries=$((tries + 1))
        sleep 0.005
    done
    wait "$waiter"
    [ "$late" = yes ] || break
    late_looks=$((late_looks + 1))
done
if [ -z "$waited" ]; then
    fail "wait 1000: the wait's line and then the next event's were not seen ($late_looks looks too late)" \
        "$work/wait.out"
elif [ "$waited" -lt 500 ]; then
    fail "wait 1000: the next line came $waited ms after the wait's, not after the pause" "$work/wait.out"
else
    ok "wait 1000 pauses: the next line came $waited ms later"
fi

# --- What the player logged before the run ---------------------------------
# The player is held (stopped) while a first run, not following its log,
# posts it X; a second run opens the log and starts; only then does the
# player go on and log the X. The second run's first event must not be
# credited with it.
printf 'key 37\n' >"$work/early.script"
kill -STOP "$player"
status=0
bounded 30 "host_report: the run that posts X" "$wine" run "$host" "$plugin" "$work/early.script" \
    </dev/null >"$work/early-keys.out" 2>&1 || status=$?
printf 'key 44\nexpect received nothing\n' >"$work/after.script"
bounded 30 "host_report: the run after" "$wine" run "$host" --player-log "$work/player.log" "$plugin" \
    "$work/after.script" </dev/null >"$work/after.out" 2>&1 &
follower=$!
at_exit 'kill "$follower" 2>/dev/null'
# Its first line is printed once the log is open and the plug-in loaded.
tries=0
until [ -s "$work/after.out" ] || [ "$tries" -ge 300 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
kill -CONT "$player"
after_status=0
wait "$follower" || after_status=$?
if [ "$status" -ne 0 ] || ! grep -q '^line 1: key 37 state 1: taken (1)' "$work/early-keys.out"; then
    fail "the run that posts X to the held player: status $status" "$work/early-keys.out"
elif ! log_has "$work/player.log" 'key up X'; then
    fail "the held player never logged the X it was posted" "$work/player.log"
elif ! grep -q '^host: 1 events; 1 of 1 expectations met; 0 bad lines' "$work/after.out" ||
    [ "$after_status" -ne 0 ]; then
    fail "what the player logged before the run was credited to its first event (status $after_status)" \
        "$work/after.out"
else
    ok "what the player logged before the run is credited to no event"
fi

finish
