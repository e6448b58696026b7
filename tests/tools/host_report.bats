#!/usr/bin/env bats
# The host simulator's report against the stand-in player, read from the
# outside: the whole report of a script holding every kind of line, the
# README's demo excerpt within the demo's real report, a wait that waits,
# and lines the player logged before the run credited to no event. The
# cases run side by side (bats --jobs), each with a player and a Wine
# desktop of its own.
#   WINE_SCRIPT= HOST= PLUGIN= PLAYER_PROGRAM= (the environment)
# With HOST_REPORT_SAVE=FILE it also writes the report it got, masked, to
# FILE: ./dev test --update-report sets it, and puts that file in place of
# tests/tools/report.expected (to be read over in git diff before it is
# committed). A test run writes no tracked file.
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/host.bash
. "$BATS_TEST_DIRNAME/../bats/host.bash"

here=$BATS_TEST_DIRNAME
readme=$here/../../README.md
demo_script=$here/../../tools/host/demo.script
demo_command=$here/../../commands/demo.sh

setup() {
    own_desktop
    work=$BATS_TEST_TMPDIR
}

# mask FILE: the parts of a report that differ from run to run replaced,
# and nothing else: the path of the plug-in (as given, and as Windows sees
# it under Wine), the folders of the script and the player's log, and a
# mark's run number.
mask() {
    # Through the environment: awk -v would read the backslashes as escapes.
    unix=$PLUGIN windows=$(windows_path "$PLUGIN") here_windows=$(windows_path "$here") \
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

# against_player SCRIPT: one run of SCRIPT against the case's player,
# answering About boxes; its report in $output, its status $status.
against_player() {
    run_bounded 60 "$WINE_SCRIPT" run "$HOST" --player-log "$work/player.log" --answer-about "$PLUGIN" "$1"
}

@test "the whole report of report.script, line by line" {
    start_seen_player "$work/player.log"
    against_player "$here/report.script"
    printf '%s\n' "$output" >"$work/report.out"
    mask "$work/report.out" >"$work/report.masked"
    [ -z "${HOST_REPORT_SAVE:-}" ] || cp "$work/report.masked" "$HOST_REPORT_SAVE"
    # A run is judged by what it showed: a summary line, then its status (it
    # holds expectations not met).
    assert_line --regexp '^host: [0-9]+ events; '
    assert_failure 1
    run diff -u --label "expected (tests/tools/report.expected)" --label "the host's report, masked" \
        "$here/report.expected" "$work/report.masked"
    assert_success
}

# The excerpt is the README's code block after "an excerpt:": the host's
# lines up to its summary, then a blank line and the line ./dev demo adds.
@test "the README's excerpt is, line by line and in order, part of the demo's real report" {
    local plugin_pattern
    awk 'done { next }
        /an excerpt:$/ { want = 1; next }
        want && /^```/ { if (inside) { done = 1 } else { inside = 1 }; next }
        inside { print }' "$readme" >"$work/excerpt"
    # Up to the host's summary; the module's path, which names the reader's
    # own folder, is compared by its form alone.
    plugin_pattern=$(basename "$PLUGIN" | sed 's/[.]/\\./g')
    loaded_as_plugin() {
        sed "s/^host: loaded .*\\\\$plugin_pattern\r*\$/host: loaded <PLUGIN>/" "$1"
    }
    loaded_as_plugin "$work/excerpt" | sed -n '1,/^host: [0-9]* events; /p' >"$work/excerpt.host"
    sed '1,/^host: [0-9]* events; /d' "$work/excerpt" >"$work/excerpt.dev"
    [ -s "$work/excerpt.host" ] && grep -q '^host: [0-9]* events; ' "$work/excerpt.host" ||
        fail "README: no excerpt of the demo's report found after \"an excerpt:\""
    start_seen_player "$work/player.log"
    against_player "$demo_script"
    assert_success
    assert_line --regexp '^host: [0-9]+ events; '
    printf '%s\n' "$output" >"$work/demo.out"
    loaded_as_plugin "$work/demo.out" >"$work/demo.masked"
    # The report in blocks: a line and the indented lines under it. Each
    # block of the excerpt must be a block of the report, whole, and in the
    # same order; the first block not found so is printed.
    run awk 'function add(block) { if (NR == FNR) want[++wanted] = block; else got[++gotten] = block }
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
        }' "$work/excerpt.host" "$work/demo.masked"
    assert_success
    # The line after the host's summary is what ./dev demo prints last.
    assert_equal "$(grep -c . "$work/excerpt.dev")" 1
    run grep -F "echo \"$(grep . "$work/excerpt.dev")\"" "$demo_command"
    assert_success
}

# Timed from the report's own lines as they appear: the wait's line comes
# before its pause, the next event's after it. A look that came so late (a
# loaded machine) that both lines were already there tells nothing: the run
# is tried again, three runs at most.
@test "wait 1000 pauses: the next line comes after the pause" {
    local waited="" late_looks=0 waiter waited_from late tries running
    printf 'focus\nwait 1000\nfocus\n' >"$work/wait.script"
    now_ms() {
        echo $(($(date +%s%N) / 1000000))
    }
    for _ in 1 2 3; do
        timeout --foreground -k 2 30 "$WINE_SCRIPT" run "$HOST" "$PLUGIN" "$work/wait.script" </dev/null \
            >"$work/wait.out" 2>&1 3>&- &
        waiter=$!
        ended_after_case "$waiter"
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
        wait "$waiter" || :
        [ "$late" = yes ] || break
        late_looks=$((late_looks + 1))
    done
    [ -n "$waited" ] ||
        fail "the wait's line and then the next event's were not seen ($late_looks looks too late): $(cat "$work/wait.out")"
    assert [ "$waited" -ge 500 ]
}

# The player is held (stopped) while a first run, not following its log,
# posts it X; a second run opens the log and starts; only then does the
# player go on and log the X. The second run's first event must not be
# credited with it.
@test "what the player logged before the run is credited to no event" {
    local follower after_status=0
    start_seen_player "$work/player.log"
    printf 'key 37\n' >"$work/early.script"
    kill -STOP "$player"
    run_bounded 30 "$WINE_SCRIPT" run "$HOST" "$PLUGIN" "$work/early.script"
    assert_success
    assert_line --regexp '^line 1: key 37 state 1: taken \(1\)'
    printf 'key 44\nexpect received nothing\n' >"$work/after.script"
    timeout --foreground -k 2 30 "$WINE_SCRIPT" run "$HOST" --player-log "$work/player.log" "$PLUGIN" \
        "$work/after.script" </dev/null >"$work/after.out" 2>&1 3>&- &
    follower=$!
    ended_after_case "$follower"
    # Its first line is printed once the log is open and the plug-in loaded.
    wait_for_file "$work/after.out" 300 || :
    kill -CONT "$player"
    wait "$follower" || after_status=$?
    run log_has "$work/player.log" 'key up X'
    assert_success
    output=$(tr -d '\r' <"$work/after.out") status=$after_status
    mapfile -t lines <<<"$output"
    assert_success
    assert_line --regexp '^host: 1 events; 1 of 1 expectations met; 0 bad lines'
}
