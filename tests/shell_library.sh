#!/bin/sh
# The verdicts of the shell library (shell/), on which every shell test's
# verdict rests: a failed check makes the script fail, however many passed; a
# bounded command or a wait that runs out is a failure, named; a wait ends
# early when what it waits for has ended; check_command passes a command only
# with its status and its text, and, asked to, only with whole lines and with
# the last line given. The same for a helper the library
# does not hold, whose slip would pass what failed: the compiler launcher
# (cmake/relative_deps.sh) keeps a failed compile's status.
#   shell_library.sh SHELL_FOLDER
# Its own verdict does not rest on the library it tests: it counts its
# failures itself.
set -u
shell=$1
work=$(mktemp -d)
# The running case's process group (see run_case): ended with the script,
# however it ends.
case_group=""
end_case() {
    [ -z "$case_group" ] || kill -KILL "-$case_group" 2>/dev/null
    case_group=""
}
trap 'end_case; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
failed=0
say_failed() { # text
    printf 'FAIL  %s\n' "$1"
    sed 's/^/      | /' "$work/out"
    failed=$((failed + 1))
}

# Each case runs SCRIPT in a shell of its own that has sourced the library,
# in $work, a new folder of its own, bounded at 20 s (every case
# waits for a second or two at most); its status must be STATUS and its
# output (standard output and error) must hold TEXT, when given; and nothing
# it started may still run in that folder once it has ended.
#   name | status | text | script
# shellcheck disable=SC2016 # expanded by each case's shell
cases='a passed check passes|0|ok    fine|ok fine; finish
a failed check fails|1|FAIL  wrong|fail wrong; finish
a Windows path is printed as it is|1|FAIL  Z:\tmp\new|ok "Z:\tmp\new"; fail "Z:\tmp\new"; die "Z:\tmp\new"
one failed check among passed ones fails|1||ok a; fail b; ok c; finish
a failed check shows the end of its file|1|the last line|printf "first\nthe last line\n" >"$work/f"; fail wrong "$work/f"; finish
failed checks are all counted|3||fail a; fail b; ok c; fail d; finish; exit $failures
a bounded command keeps its status|3||bounded 10 three sh -c "exit 3"
a bounded command that passes passes|0||bounded 10 nothing true
a bounded command over its time fails, named|124|sleeper: still running after 1 s: ended|bounded 1 sleeper sleep 30
one that ignores TERM is killed, and still fails|124|stubborn: still running after 1 s: ended|bounded 1 stubborn sh -c "trap \"\" TERM; sleep 30"
a wait for a line that comes passes|0||(sleep 0.3; echo "key up V wParam=0x56" >"$work/log") & wait_for_log "$work/log" "key up V" 50
a wait that runs out fails|1||: >"$work/log"; wait_for_log "$work/log" ready 5
a wait matches whole words|1||echo "key up Volume" >"$work/log"; wait_for_log "$work/log" "key up V" 5
a wait for an ended process fails at once|1||: >"$work/log"; sh -c "exit 0" & wait_for_log "$work/log" ready 600 $!
a line written just before its writer ended is found|0||sh -c "echo ready >\"$work/log\"" & pid=$!; wait "$pid"; wait_for_log "$work/log" ready 600 "$pid"
a wait for a process that goes on fails|1||sleep 30 & pid=$!; at_exit "kill $pid"; wait_gone "$pid" 5
a wait for a process that ends passes|0||sleep 0.3 & wait_gone $! 50
a command with its status and its text passes, showing the line|0|ok    right: hello world|check_command right 3 hello 10 sh -c "echo hello world; exit 3"; finish
a text is a part of a line|0||check_command part 0 "lo wo" 10 echo hello world; finish
a command of another status fails, named|1|FAIL  wrong: exit status 0, expected 3|check_command wrong 3 "" 10 true; finish
a text it did not print fails, named|1|FAIL  wrong: no "goodbye" in its output|check_command wrong 0 "$(printf "hello\ngoodbye")" 10 echo hello; finish
a command over its time fails, named|1|FAIL  slow: still running after 1 s|check_command slow 0 "" 1 sleep 30; finish
what failed shows the end of its output|1|the last words|check_command wrong 0 "" 10 sh -c "echo the last words; exit 1"; finish
its status is kept, ok or not|0||check_command three 3 "" 10 sh -c "exit 3" && ! check_command four 4 "" 10 sh -c "exit 3" && [ "$check_status" -eq 3 ]
by default, re: is a part of a line like any other|0||check_command literal 0 "re:h.*" 10 echo "a re:h.* b"; finish
a whole line passes as one, its CR ignored|0|ok    whole: hello world|check_match=line; check_command whole 0 "hello world" 10 printf "hello world\r\n"; finish
a whole-line text that is only a part of a line fails|1|FAIL  part: no line "hello" in its output|check_match=line; check_command part 0 hello 10 echo hello world; finish
each line of the text is a whole line|1|FAIL  second: no line "two" in its output|check_match=line; check_command second 0 "$(printf "one\ntwo")" 10 printf "one\ntwo three\n"; finish
re: is a whole line matched by a basic regular expression|0|ok    re: crashed at plugin.dll+0x1F|check_match=line; check_command re 0 "re:crashed at plugin\.dll+0x[0-9A-F]*" 10 echo "crashed at plugin.dll+0x1F"; finish
re: that matches only a part of a line fails|1|FAIL  re: no line "re:crashed" in its output|check_match=line; check_command re 0 "re:crashed" 10 echo "crashed at plugin.dll+0x1F"; finish
a way of matching it does not know fails|1|check_match is part or line, not "whole"|check_match=whole; check_command odd 0 hello 10 echo hello; finish
the last line as given passes|0||check_last="sum: 1 of 1"; check_command last 1 "" 10 sh -c "echo a line; echo sum: 1 of 1; exit 1"; finish
a summary not last fails|1|FAIL  not last: the last line is not "sum: 1 of 1"|check_last="sum: 1 of 1"; printf "sum: 1 of 1\na line\n" >"$work/out"; check_status=1; check_result "not last" 1 ""; finish
the last line is whole|1|FAIL  part: the last line is not "sum: 1"|check_last="sum: 1"; check_command part 0 "" 10 echo "sum: 1 of 1"; finish
the last line by a regular expression|0||check_last="re:sum: [0-9]* of 1"; check_command re 0 "" 10 echo "sum: 12 of 1"; finish
a run made otherwise is judged alike|1|FAIL  elsewhere: exit status 3, expected 0|echo done >"$work/out"; check_status=3; check_result elsewhere 0 done; finish
the compiler launcher keeps the status of a failed compile|3||sh "$shell/../cmake/relative_deps.sh" "$work" . sh -c "exit 3"
a player is ready by its own word, not by what an earlier one left in its log|0||printf "%s\n" "#!/bin/sh" "sleep 1; touch \"\$0.started\"; echo ready >\"\$4\"; exec sleep 30" >"$work/wine"; chmod +x "$work/wine"; echo ready >"$work/log"; start_player "$work/wine" x.exe "$work/log" && [ -e "$work/wine.started" ]'

# The processes working in FOLDER (a path of mktemp's), as "PID COMMAND",
# once those ended by end_case are gone (1 s at most).
left_in() { # folder
    tries=0
    while left=$(find /proc/[0-9]*/cwd -maxdepth 0 -printf '%p %l\n' 2>/dev/null |
        awk -v folder="$1/" 'index(substr($0, index($0, " ") + 1) "/", folder) == 1 { split($1, p, "/"); printf "%s ", p[3] }') &&
        [ -n "$left" ] && [ "$tries" -lt 10 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    for pid in $left; do
        printf '%s %s; ' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}

run_case() { # name status text script
    : >"$work/out"
    rm -rf "$work/case"
    mkdir "$work/case"
    status=0
    # In the background, so that a signal to this script ends it at once; in
    # a process group of its own (timeout's), which ends with the case: what
    # a case started outlives it otherwise (a child that ignores TERM, say).
    # shellcheck disable=SC2016 # expanded by the case's shell
    timeout -k 2 20 sh -c 'work=$1 shell=$2; cd "$work" || exit; . "$shell/library.sh"; eval "$3"' \
        sh "$work/case" "$shell" "$4" >"$work/out" 2>&1 </dev/null &
    case_group=$!
    wait "$case_group" || status=$?
    end_case
    left=$(left_in "$work/case")
    if [ -n "$left" ]; then
        say_failed "$1: left running: $left"
    elif [ "$status" -eq 124 ] && [ "$2" != 124 ]; then
        say_failed "$1: still running after 20 s"
    elif [ "$status" -ne "$2" ]; then
        say_failed "$1: status $status, expected $2"
    elif [ -n "$3" ] && ! grep -qF -- "$3" "$work/out"; then
        say_failed "$1: no \"$3\" in its output"
    else
        printf 'ok    %s\n' "$1"
    fi
}

while IFS='|' read -r name status text script; do
    run_case "$name" "$status" "$text" "$script"
done <<EOF_CASES
$cases
EOF_CASES
[ "$failed" -eq 0 ]
