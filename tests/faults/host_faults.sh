#!/bin/sh
# The host simulator under the faults a user meets: each plug-in of the
# table that opens fault_plugins.cpp (one fault each), and besides a
# relative plug-in name beside another DLL of that name; a second host on
# the same player; a player started just before the host; huge lines; a run
# with no event or no call; Ctrl-C; a folder named in any letters. Each run
# ends within its bound, says what happened, ends with its summary as its
# last line, and passes only when it should.
#   host_faults.sh PART WINE HOST_EXE GOOD_PLUGIN_DLL FAULT_PLUGIN_FOLDER PLAYER_EXE
# PART is one of ends, kinds, bounds, input, player (each a CTest test of its
# own, so that they run side by side), or all.
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/tools/seen_player.sh
. "$(dirname "$0")/../tools/seen_player.sh"
# shellcheck source=tests/tools/side_by_side.sh
. "$(dirname "$0")/../tools/side_by_side.sh"
part=$1
shift
wine=$1
host=$2
good=$3
# The plug-in's file name, as the build named it.
plugin_dll=$(basename "$good")
faults=$4
player_exe=$5
make_work
bound=30
quick=--call-timeout
quick_ms=2000
# The bound of the cases that wait one out: short, yet long enough for the
# calls before the one that hangs.
short_ms=1000

case $part in
ends | kinds | bounds | input | player | all) ;;
*)
    echo "host_faults: no part \"$part\": ends, kinds, bounds, input, player or all" >&2
    exit 2
    ;;
esac
in_part() {
    [ "$part" = all ] || [ "$part" = "$1" ]
}


# fail_run WHY: the last run failed its check, with the end of its output.
fail_run() {
    fail "$name: $1" "$work/out"
}

# Every run's output is read as whole lines, and ends with its summary, its
# only one.
check_input=$work/in check_match=line check_summary='host: [0-9]* events;'

# host NAME HOST_ARGUMENT...: runs the host, bounded, standard input from
# $work/in; $check_status and $work/out hold what it did.
host() {
    name=$1
    shift
    check_input=$work/in
    check_run "$name" "$bound" "$wine" run "$host" "$@"
}

# expect STATUS SUMMARY TEXT...: the last run's status, each TEXT among its
# lines (a TEXT after "re:" is a basic regular expression for a whole line),
# and SUMMARY as its last line and its only summary.
expect() {
    want=$1 check_last=$2
    shift 2
    check_result "$name" "$want" "$(printf '%s\n' "$@")"
}

# tenths: the time, in tenths of a second since the machine started.
tenths() {
    awk '{ printf "%d", $1 * 10 }' /proc/uptime
}

# trimmed TEXT: without its leading and trailing spaces.
trimmed() {
    printf '%s' "$1" | sed 's/^ *//;s/ *$//'
}

# run_case NAME SCRIPT STATUS SUMMARY TEXT HOST_ARGUMENT...: the host on
# SCRIPT (a printf format) and expect's verdict on its run.
run_case() {
    case_name=$1 case_script=$2 case_want=$3 case_summary=$4 case_text=$5
    shift 5
    # shellcheck disable=SC2059 # the script is a format, for its \n
    printf "$case_script" >"$work/in"
    host "$case_name" "$@"
    expect "$case_want" "$case_summary" "$case_text"
}

# cases: runs each case of a table on standard input, one a line, side by
# side, with --call-timeout $quick_ms:
#   NAME | FAULT | SCRIPT (printf format) | STATUS | SUMMARY | TEXT
cases() {
    while IFS='|' read -r case_name fault script want summary text; do
        side_by_side run_case "$(trimmed "$case_name")" "$(trimmed "$script")" "$(trimmed "$want")" \
            "$(trimmed "$summary")" "$(trimmed "$text")" "$quick" "$quick_ms" "$faults/$(trimmed "$fault")_plugin.dll"
    done
}

one_key='host: 1 events; 0 of 0 expectations met; 0 bad lines'

no_event='host: 0 events; 0 of 0 expectations met; 0 bad lines'
if in_part ends; then
    # A plug-in that ends the process (the watcher sees the process gone,
    # whatever call ended it) or its calling thread, or crashes where no
    # call is made: a failure, said at once, with the summary. A child
    # process the plug-in starts, which outlives its call, holds none of the
    # run's pipes open: the run ends when its script does.
    cases <<EOF
ExitProcess(0) in HandleKey            | exit          | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the process in HandleKey (line 1) (status 0)
ExitProcess(0) in DllMain, on loading  | exit_on_load  | key 37\nexpect answer 1\n | 1 | $no_event | host: the plug-in ended the process in DllMain (loading the plug-in) (status 0)
ExitThread(0) in HandleKey             | exit_thread   | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the calling thread in HandleKey (line 1)
a crash on a thread the plug-in started, after HandleKey returned | thread_crash | key 37\nwait 2000\nfocus\n | 1 | $one_key | re:host: the plug-in crashed on a thread the plug-in started: access violation 0xC0000005 at thread_crash_plugin\.dll+0x[0-9A-F]*
ExitProcess(3) on a thread the plug-in started, after HandleKey returned | exit_later | key 37\nwait 2000\nfocus\n | 1 | $one_key | host: the plug-in ended the process between calls, on a thread of its own, after HandleKey (line 1) (status 3)
a child process that outlives HandleKey | child_lingers | key 37\nexpect answer 1\n | 0 | host: 1 events; 1 of 1 expectations met; 0 bad lines | host: 1 events; 1 of 1 expectations met; 0 bad lines
a name returned at the address 16      | bad_name      | key 37\nexpect answer 1\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults | host: EnumerateProgrammableFunction(0) returned 0x00000010, which is no name the host can read (no readable memory up to a NUL within 4096 bytes)
EOF
fi

if in_part kinds; then
    # A plug-in's own exception handling, and exceptions of other kinds: the
    # crash is still seen and named, in the call it happened in.
    cases <<EOF
a vectored handler that passes the crash on | vectored     | key 37\nexpect answer 1\n | 1 | $one_key | re:line 1: the plug-in crashed in HandleKey: access violation 0xC0000005 at vectored_plugin\.dll+0x[0-9A-F]*
a stack overflow in HandleKey          | stack_overflow | key 37\nexpect answer 1\n | 1 | $one_key | re:line 1: the plug-in crashed in HandleKey: stack overflow 0xC00000FD at stack_overflow_plugin\.dll+0x[0-9A-F]*
a C++ exception out of HandleKey       | cxx_throw     | key 37\nexpect answer 1\n | 1 | $one_key | re:line 1: the plug-in crashed in HandleKey: C++ exception 0xE06D7363 at .*
a crash handler of its own that ends the process | own_filter | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in crashed in HandleKey (line 1): the process ended by access violation 0xC0000005, and the host's crash report never came (did the plug-in set a crash handler of its own?)
EOF

    # A plug-in whose DllMain refuses the load has run code of its own: a
    # fault of the plug-in, counted, with the summary.
    cases <<EOF
DllMain that returns FALSE             | fail_load     | key 37\nexpect answer 1\n | 1 | host: 0 events; 0 of 0 expectations met; 0 bad lines; 1 plug-in faults | host: the plug-in refused to load: its DllMain returned FALSE (Windows error 1114)
EOF

    # A debug print left in: whatever the plug-in writes to standard output
    # or error, by its handles or by the C runtime it shares with the host,
    # is its own, said as such and a fault, never a line of the report (not
    # even one like the summary); nor may it close or replace the handles.
    printed='host: the plug-in wrote to standard output or error:'
    one_fault='host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults'
    cases <<EOF
a summary written to the standard output handle | print_out | key 37\nexpect answer 1\n | 1 | $one_fault | $printed "host: 1 events; 1 of 1 expectations met; 0 bad lines"
a line written to the standard error handle | print_err | key 37\nexpect answer 1\n | 1 | $one_fault | $printed "debug: HandleKey called"
a summary printed with the C runtime's printf | print_crt | key 37\nexpect answer 1\n | 1 | $one_fault | $printed "host: 1 events; 1 of 1 expectations met; 0 bad lines"
more lines than are shown, then a thread that writes for ever | print_forever | key 37\nexpect answer 1\n | 1 | $one_fault | host: the plug-in wrote more lines to standard output or error; they are not shown
16 MB written with no line end, read in one pass | print_long | key 37\nexpect answer 1\n | 1 | $one_fault | re:host: the plug-in wrote to standard output or error: "x*\.\.\."
a line on the worker's record pipe that is no record | bad_record | key 37\nexpect answer 1\n | 1 | $one_fault | host: the worker wrote a record that is none: "no record"
EOF

    # A plug-in that reads standard input (a "press Enter" left in) finds
    # its end: the host has read its script whole before loading it, by a
    # handle the C runtime the plug-in shares never saw.
    cases <<EOF
a line read from standard input by the C runtime's fgets | reads_input | key 37\nexpect answer 0\nkey 37\nexpect answer 0\n | 1 | host: 2 events; 0 of 2 expectations met; 0 bad lines | line 4: NOT MET: expect answer 0: the answer was 1
the standard output handle closed       | close_out     | key 37\nexpect answer 1\n | 1 | $one_fault | line 1: HandleKey closed the standard output handle: a plug-in must leave the host's alone
the standard handles set to none        | set_std       | key 37\nexpect answer 1\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 2 plug-in faults | line 1: HandleKey replaced the standard error handle: a plug-in must leave the host's alone
EOF

    # A plug-in that reads standard input finds its end at once, whatever
    # the host's own is: here a pipe that stays open, as a terminal does.
    open_input_case() {
        printf 'key 37\nexpect answer 1\n' >"$work/key.script"
        mkfifo "$work/open"
        sleep 60 >"$work/open" &
        holder=$!
        check_input=$work/open
        name="a plug-in that reads standard input, the host's a pipe left open"
        check_run "$name" "$bound" "$wine" run "$host" \
            "$quick" "$quick_ms" "$faults/reads_input_plugin.dll" "$work/key.script"
        kill "$holder"
        expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect answer 1"
    }
    side_by_side open_input_case

    # What a call leaves behind, and how it answers: a cdecl function keeps
    # what its caller relies on, a DLL it imports must be there, a BOOL is 0
    # or 1, a box is Configure's alone and has OK, a key goes to the
    # player's key window whatever window is in front.
    cdecl='a cdecl function keeps EBX, ESI, EDI and EBP, the direction flag clear, and the x87 control word and MXCSR as it found them'
    changed='EBX changed (0x[0-9A-F]* -> 0x0BADF00D), ESI changed (0x[0-9A-F]* -> 0x0BADF00D), EDI changed (0x[0-9A-F]* -> 0x0BADF00D), EBP changed (0x[0-9A-F]* -> 0x0BADF00D), the x87 control word changed (0x[0-9A-F]* -> 0x[0-9A-F]*), MXCSR changed (0x[0-9A-F]* -> 0x[0-9A-F]*), the direction flag set'
    cases <<EOF
registers, flags and control words changed by HandleKey | keeps_nothing | key 37\nexpect answer 1\nkey 37\nexpect answer 1\n | 1 | host: 2 events; 2 of 2 expectations met; 0 bad lines; 1 plug-in faults | re:line 1: HandleKey returned with $changed: $cdecl
an import of mingw's shared runtime, not shipped | needs_runtime | key 37\nexpect answer 1\n | 1 | host: 0 events; 0 of 0 expectations met; 0 bad lines; 1 plug-in faults | re:host: cannot load the plug-in .*needs_runtime_plugin\.dll (Windows error 126): it imports libgcc_s_dw2-1\.dll, which is neither beside it nor on the DLL search path: a mingw build links its runtime in with -static-libgcc -static-libstdc++
a C++ bool returned as BOOL, false with its upper bits set | cxx_bool | key 44\nexpect answer 0\n | 1 | host: 1 events; 0 of 1 expectations met; 0 bad lines; 1 plug-in faults | line 1: HandleKey returned 0xABCDEF00, which is no BOOL of 0 or 1: the host reads any non-zero as yes
a second box after the About box | second_box | about\nexpect answer 1\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults | line 1: Configure showed a second box: the About box is one box: the box "Goodbye": "Thank you for using it." [OK]; the host pressed OK
an About box of Yes and No | yes_no_box | about\n | 1 | host: 1 events; 0 of 0 expectations met; 0 bad lines; 1 plug-in faults | line 1: Configure's box has no OK button: the About box has OK alone: the box "About": "Check for updates?" [Yes] [No]; the host pressed No
a box shown by HandleKey | key_box | key 37\nexpect answer 1\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults | line 1: HandleKey showed a box: only Configure shows one, the About box: the box "Debug": "HandleKey was called" [OK]; the host pressed OK
keys posted to the window in front, the host's | front_key | key 37\nexpect answer 1\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults | line 1: HandleKey sent keys to the window in front, the host's own, which received +X, -X: a plug-in posts its keys to the player's key window, found by its class, wherever the front is
EOF
fi

if in_part bounds; then
    # Every call is bounded, by the default bound (one case waits it out) or
    # by --call-timeout; each case waits no longer than shows its bound.
    side_by_side run_case "HandleKey that never returns, default bound" 'key 37\nexpect answer 1\n' 1 "$one_key" \
        "host: HandleKey (line 1) did not return within 10 s" "$faults/hang_key_plugin.dll"
    side_by_side run_case "HandleKey that never returns" 'key 37\nexpect answer 1\n' 1 "$one_key" \
        "host: HandleKey (line 1) did not return within 1 s" "$quick" "$short_ms" "$faults/hang_key_plugin.dll"
    side_by_side run_case "AreYouInFocus that never returns" 'focus\n' 1 "$one_key" \
        "host: AreYouInFocus (line 1) did not return within 1 s" "$quick" "$short_ms" "$faults/hang_focus_plugin.dll"
    side_by_side run_case "Configure that never returns" 'about\n' 1 "$one_key" \
        "host: Configure (line 1) did not return within 1 s" --answer-about "$quick" "$short_ms" \
        "$faults/hang_about_plugin.dll"
    # DllMain takes 0.5 s: over a bound of 200 ms, within one of 4 s.
    side_by_side run_case "DllMain that takes 0.5 s, over the bound" 'key 37\nexpect answer 1\n' 1 "$no_event" \
        "host: DllMain (loading the plug-in) did not return within 200 ms" "$quick" 200 "$faults/slow_load_plugin.dll"
    side_by_side run_case "DllMain that takes 0.5 s, within the bound" 'key 37\nexpect answer 1\n' 0 \
        "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect answer 1" "$quick" 4000 \
        "$faults/slow_load_plugin.dll"
    side_by_side run_case "DllMain that never returns" 'key 37\nexpect answer 1\n' 1 "$no_event" \
        "host: DllMain (loading the plug-in) did not return within 1 s" "$quick" "$short_ms" \
        "$faults/hang_load_plugin.dll"
    side_by_side run_case "an About box of another caption is answered, and named" 'about\nexpect answer 1\n' 0 \
        "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
        'line 1: about: the box returned 1; the host pressed OK in the box "Settings": "A box whose caption is not About." [OK]' \
        --answer-about "$quick" "$quick_ms" "$faults/other_box_plugin.dll"
    # A call that returns within its bound, but late: the host's thread was
    # held that long.
    side_by_side run_case "HandleKey that takes 1.2 s" 'key 37\nexpect answer 1\n' 1 \
        "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "re:line 1: HandleKey took [0-9]*\.[0-9] s to return: the host's thread, and the remote with it, waits that long; a call should return within 1 s" \
        "$quick" 4000 "$faults/slow_key_plugin.dll"
    side_by_side run_case "a Configure that shows no box is a fault" 'about\nexpect answer 1\n' 1 \
        "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: about: the box returned 1, but no box appeared: Configure must show its box" \
        --answer-about "$quick" "$quick_ms" "$faults/silent_plugin.dll"
fi

# ctrl_c_case: Ctrl-C in a run that prints without a pause, a few tries.
ctrl_c_case() {
    # (The race is narrow: a few tries.)
    # Enough lines that the run is still printing when the signal comes, and
    # few enough that a try the signal missed is over in seconds.
    events=20000
    awk -v events="$events" 'BEGIN { for (i = 0; i < events; i++) print "key 44" }' >"$work/in"
    cut_short=0
    for try in 1 2 3 4; do
        name="Ctrl-C in a run that prints without a pause, try $try"
        # On the session's own desktop, run straight, so that the signal reaches
        # host.exe itself and not a launcher in front of it; key 44 is taken by
        # no player, whatever windows that desktop holds.
        started=$(date +%s)
        WINE_TEST_DESKTOP='' "$wine" run "$host" "$good" <"$work/in" >"$work/out" 2>&1 &
        running=$!
        # Once the host is well into the script, with its handler in place,
        # however long a busy machine takes to get it there.
        tries=0
        until grep -q '^line 200: ' "$work/out" 2>/dev/null; do
            tries=$((tries + 1))
            [ "$tries" -le 300 ] || break
            sleep 0.1
        done
        signalled=$(date +%s)
        kill -INT "$running"
        wait_gone "$running" 300 || true
        wait "$running"
        check_status=$?
        echo "note  try $try: the signal $((signalled - started)) s after the start, the end $(($(date +%s) - signalled)) s after the signal"
        last=$(tr -d '\r' <"$work/out" | tail -n 1)
        before=$(tr -d '\r' <"$work/out" | tail -n 2 | head -n 1)
        case $last in
        'host: '*' events; 0 of 0 expectations met; 0 bad lines')
            if [ "$before" = "host: interrupted; the run is cut short" ]; then
                cut_short=$((cut_short + 1))
                expect 1 "$last"
            elif [ "$last" = "host: $events events; 0 of 0 expectations met; 0 bad lines" ] &&
                ! grep -q '^host: interrupted' "$work/out"; then
                # The whole script ran though the signal was sent: under Wine a
                # Ctrl-C now and then reaches the handler only seconds later.
                # This try says nothing of Ctrl-C.
                echo "note  $name: the run went to its end before the signal was handled; not counted"
            else
                fail_run "the line before the summary is not the interruption"
            fi
            ;;
        *) fail_run "the last line is not the summary" ;;
        esac
    done
    [ "$cut_short" -gt 0 ] || fail "Ctrl-C: none of the four tries was cut short by the signal"
}

# ctrl_c_reading_case: Ctrl-C while the host still reads its script from a
# standard input that stays open (a person typing): the summary is still
# the last line. The host prints nothing before it has read its script, so
# a try that sent the signal before the host could take it says nothing:
# each try waits longer, and one cut short with its summary is enough.
ctrl_c_reading_case() {
    mkfifo "$work/typing"
    cut_short=0
    for wait_s in 1 2 4; do
        name="Ctrl-C while the script is typed, after $wait_s s"
        sleep 60 >"$work/typing" &
        typist=$!
        WINE_TEST_DESKTOP='' "$wine" run "$host" "$good" <"$work/typing" >"$work/out" 2>&1 &
        running=$!
        sleep "$wait_s"
        kill -INT "$running"
        wait_gone "$running" 300 || true
        wait "$running"
        check_status=$?
        kill "$typist" 2>/dev/null
        wait "$typist" 2>/dev/null
        if [ "$(tr -d '\r' <"$work/out" | tail -n 2 | head -n 1)" = "host: interrupted; the run is cut short" ]; then
            expect 1 "$no_event"
            cut_short=1
            break
        fi
        echo "note  $name: not cut short with its summary; tried again, later"
    done
    [ "$cut_short" -eq 1 ] || fail_run "no try ended with the interruption and the summary"
}

if in_part input; then
    # A run that performs no event checked nothing.
    side_by_side run_case "an empty script" '' 1 "$no_event" "host: the script holds no events: nothing was checked" \
        "$good"
    side_by_side run_case "a script of comments" '# a comment\n\n   # another\n' 1 "$no_event" \
        "host: the script holds no events: nothing was checked" "$good"
    side_by_side run_case "the NUL device as the script" '' 1 "$no_event" \
        "host: the script holds no events: nothing was checked" "$good" NUL
    side_by_side run_case "a script that never calls into the plug-in" 'front host\nwait 10\n' 1 \
        "host: 1 events; 0 of 0 expectations met; 0 bad lines" \
        "host: no line of the script calls into the plug-in (key, function, focus or about): nothing was checked" "$good"

    # The file checked is the file loaded, by its full name: no ".dll" is
    # added to a name without an extension, where a program of that name
    # with ".dll" lies beside it.
    extension_case() {
        mkdir "$work/ext"
        cp "$good" "$work/ext/plug"
        cp "$host" "$work/ext/plug.dll"
        run_case "a plug-in named without an extension, beside a program of its name and .dll" \
            'key 41\nexpect answer 0\n' 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
            "host: loaded $(windows_path "$work/ext/plug")" "$work/ext/plug"
    }
    side_by_side extension_case

    # Huge input is a bad line with its number, never a crash.
    huge_case() {
        {
            printf 'key 37\nexpect received'
            awk 'BEGIN { for (i = 0; i < 20000; i++) printf " +X*10000"; printf "\n" }'
            printf 'expect answer 0\n'
        } >"$work/in"
        host "20,000 items of +X*10000 on one line" "$good"
        expect 1 "host: 1 events; 1 of 1 expectations met; 1 bad lines" \
            "line 2: error: the line is longer than 4096 bytes" "    ok: expect answer 0"
    }
    side_by_side huge_case

    # Ctrl-C: the summary is the last line, once, whatever the main thread was
    # printing.
    side_by_side ctrl_c_case
    side_by_side ctrl_c_reading_case
fi

if in_part player; then
    # Against a running player.
    start_seen_player "$wine" "$player_exe" "$work/player.log" "$host" "$good" || exit 1

    # The file named is the file loaded: a relative name is relative to the
    # current folder, never a DLL of that name beside the host.
    mkdir "$work/here"
    cp "$faults/silent_plugin.dll" "$work/here/$plugin_dll"
    printf 'key 37\nexpect received +X -X\n' >"$work/in"
    for named in "$plugin_dll" ".\\$plugin_dll"; do
        name="the plug-in named $named, a silent one, in the current folder"
        check_run "$name" "$bound" env -C "$work/here" "$wine" run "$host" --player-log ../player.log "$named"
        loaded="host: loaded $(windows_path "$work/here/$plugin_dll")"
        if [ "$(tr -d '\r' <"$work/out" | head -n 1)" != "$loaded" ]; then
            fail_run "the first line is not \"$loaded\""
        else
            expect 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
                "line 2: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"
        fi
    done

    # A calling-convention slip is a failure, even when every answer is right.
    printf 'key 37\nexpect answer 1\nexpect received +X -X\n' >"$work/in"
    host "stdcall exports" --player-log "$work/player.log" "$faults/stdcall_plugin.dll"
    expect 1 "host: 1 events; 2 of 2 expectations met; 0 bad lines; 2 plug-in faults" \
        "host: EnumerateProgrammableFunction removed 4 bytes of its arguments: the host expects cdecl" \
        "line 1: HandleKey removed 12 bytes of its arguments: the host expects cdecl"

    # +X and -X are WM_KEYDOWN and WM_KEYUP with lParam 0, and nothing else.
    printf 'key 37\nexpect received +X -X\n' >"$work/in"
    host "X posted as WM_SYSKEYDOWN/WM_SYSKEYUP with Alt" --player-log "$work/player.log" "$faults/sys_key_plugin.dll"
    expect 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was +X as WM_SYSKEYDOWN with lParam 0x20000000"
    host "X posted with lParam 1" --player-log "$work/player.log" "$faults/lparam_one_plugin.dll"
    expect 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was +X with lParam 0x00000001"
    host "a WM_CHAR posted between X's key messages" --player-log "$work/player.log" "$faults/char_key_plugin.dll"
    expect 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
        "line 2: NOT MET: expect received +X -X: item 2 should be -X, was WM_CHAR wParam=0x78 lParam=0x00000000"

    # A key reaches the player posted to its key window, or it is told how
    # it came: sent past the queue, or broadcast to every window.
    printf 'key 37\nexpect received +X -X\n' >"$work/in"
    host "X sent with SendMessageA" --player-log "$work/player.log" "$faults/sent_key_plugin.dll"
    expect 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: the player received +X sent, not posted, -X sent, not posted: a plug-in posts its keys (PostMessageA), never sends them, so that a player that does not answer cannot hold the host" \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was +X sent, not posted"
    host "X posted to HWND_BROADCAST" --player-log "$work/player.log" "$faults/broadcast_key_plugin.dll"
    expect 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: HandleKey sent keys to every window: a hidden window of the host's, which no plug-in has reason to touch, received them (HWND_BROADCAST?): a plug-in posts its keys to the player's key window alone" \
        "re:line 2: NOT MET: expect received +X -X: item [12] should be [-+]X, was +X at the focus window"

    # Keys that come after their event's end are no later event's.
    printf 'key 28\nexpect received nothing\nwait 500\nkey 37\nexpect received +X -X\n' >"$work/in"
    host "X posted 100 ms after HandleKey returned" --player-log "$work/player.log" "$faults/late_key_plugin.dll"
    expect 1 "host: 2 events; 1 of 2 expectations met; 0 bad lines; 1 player-log faults" \
        "line 4: out of turn: before this event, after the last one had ended, the player received +X, -X (late, or from elsewhere)" \
        "line 5: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"

    # After the last event too: the host gives the player as long as a
    # script's wait would, and a key that comes then fails the run, though
    # every expectation was met.
    printf 'key 28\nexpect received nothing\n' >"$work/in"
    host "X posted 100 ms after the last event's HandleKey returned" --player-log "$work/player.log" \
        "$faults/late_key_plugin.dll"
    expect 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 player-log faults" \
        "host: out of turn: after the last event had ended, the player received +X, -X (late, or from elsewhere)"

    # Every event ends with the player's answer to its mark: a log that no
    # player writes (a stale copy) fails the run at its first mark.
    cp "$work/player.log" "$work/stale.log"
    printf 'key 37\nexpect answer 1\n' >"$work/in"
    host "a copy of the player's log, which no player writes" --player-log "$work/stale.log" "$good"
    expect 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 player-log faults" \
        "host: the player never answered the host's mark (the player did not answer within 3000 ms): is $(windows_path "$work/stale.log") the log of the player that is running?"

    # A relative --player-log is the file in the folder the host started in,
    # whatever folder the plug-in moves to.
    printf 'key 37\nexpect received +X -X\n' >"$work/in"
    name="a relative --player-log, and a plug-in that changes the current folder"
    check_run "$name" "$bound" env -C "$work" "$wine" run "$host" --player-log player.log \
        "$faults/changes_folder_plugin.dll"
    expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"

    # A second host on the same player: the first, in a wait between two of
    # its events, sees the second's marks and keys. The second must have run
    # to its end within the wait: a try where a loaded machine took longer
    # says nothing, and the next waits twice as long.
    second_counted=0
    for wait_ms in 3000 6000 12000; do
        printf 'focus\nwait %s\nkey 37\nexpect received +X -X\n' "$wait_ms" >"$work/first.script"
        bounded "$bound" "the first host" "$wine" run "$host" --player-log "$work/player.log" \
            "$faults/silent_plugin.dll" "$work/first.script" </dev/null >"$work/first.out" 2>&1 &
        first=$!
        # shellcheck disable=SC2016 # expands when it runs
        at_exit 'kill "$first"'
        if ! wait_for_log "$work/first.out" "line 2: wait" 300 "$first"; then
            name="a second host on the same player"
            cp "$work/first.out" "$work/out"
            fail_run "the first host never began its wait"
            break
        fi
        began=$(tenths)
        printf 'key 37\nexpect received +X -X\n' >"$work/in"
        host "a second host, started in the first's wait of $wait_ms ms" --player-log "$work/player.log" "$good"
        took=$(($(tenths) - began))
        # The first's last marks, logged late by a loaded player, can land in
        # the second's run: it then rightly says so, and the try says nothing.
        if grep -q '^host: another host is driving this player' "$work/out"; then
            wait "$first"
            echo "note  the first host's marks came in the second's run of a wait of $wait_ms ms: not counted"
            continue
        fi
        expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
        check_status=0
        wait "$first" || check_status=$?
        if [ "$took" -ge $((wait_ms / 100 - 5)) ]; then
            echo "note  the second host took $((took / 10)).$((took % 10)) s, too long for a wait of $wait_ms ms: not counted"
            continue
        fi
        cp "$work/first.out" "$work/out"
        name="the first host, whose player a second host drove meanwhile"
        expect 1 "host: 2 events; 0 of 1 expectations met; 0 bad lines; 2 player-log faults" \
            "line 3: out of turn: before this event, after the last one had ended, the player received +X, -X (late, or from elsewhere)" \
            "host: another host is driving this player: marks of another run came among this run's, so what the player received cannot be told apart" \
            "line 4: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"
        second_counted=1
        break
    done
    [ "$second_counted" -eq 1 ] || fail "a second host on the same player: no try ran it within the first's wait"

    # Any folder name: the plug-in, the script and the player's log in one.
    folder="$work/Загрузки 下载"
    mkdir "$folder"
    cp "$good" "$folder/$plugin_dll"
    printf 'key 37\nexpect answer 1\nexpect received +X -X\n' >"$folder/key.script"
    ln -s "$work/player.log" "$folder/player.log"
    : >"$work/in"
    host "a folder named in other letters" --player-log "$folder/player.log" "$folder/$plugin_dll" \
        "$folder/key.script"
    expect 0 "host: 1 events; 2 of 2 expectations met; 0 bad lines" \
        "host: loaded $(windows_path "$folder/$plugin_dll")"

    # A player started anew on the log file a host is following: once it is
    # ready, the host reads the new log from its start, and the player's
    # start-up lines are nobody's. A try whose player took longer than the
    # host waits for one (5 s), or stayed out of its sight, says nothing.
    printf 'key 37\nexpect received +X -X\n' >"$work/anew.script"
    anew_counted=0
    for try in 1 2 3; do
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
        name="a player started anew on the log a host follows, try $try"
        bounded "$bound" "$name" "$wine" run "$host" --player-log "$work/player.log" "$good" "$work/anew.script" \
            </dev/null >"$work/anew.out" 2>&1 &
        anew=$!
        if ! wait_for_log "$work/anew.out" "host: player's log" 300 "$anew"; then
            cp "$work/anew.out" "$work/out"
            fail_run "the host never began to follow the log"
            break
        fi
        began=$(tenths)
        start_player "$wine" "$player_exe" "$work/player.log" || exit 1
        took=$(($(tenths) - began))
        check_status=0
        wait "$anew" || check_status=$?
        cp "$work/anew.out" "$work/out"
        if [ "$check_status" -ne 0 ] && { [ "$took" -ge 40 ] || grep -q 'no window of class' "$work/out"; }; then
            echo "note  try $try: the player was ready after $((took / 10)).$((took % 10)) s, or unseen: not counted"
            continue
        fi
        expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
        anew_counted=1
        break
    done
    [ "$anew_counted" -eq 1 ] || fail "a player started anew: no try had a player ready within the host's wait"
fi

side_by_side_done
finish
