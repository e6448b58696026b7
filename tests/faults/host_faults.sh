#!/bin/sh
# The host simulator under the faults a user meets: a plug-in that ends the
# process (by any call, on loading too) or the calling thread, crashes on a
# thread of its own, returns a name it cannot have, hangs in a call, shows
# another box or none, slips the calling convention, posts other messages
# than WM_KEYDOWN/WM_KEYUP with lParam 0, posts late, changes the current
# folder, writes to standard output or error, touches the standard handles,
# crashes behind handlers of its own, refuses or slows its load; a relative
# plug-in name beside another DLL of that name; a second host on the same
# player; a player started just before the host; huge lines; a run with no
# event or no call; Ctrl-C; a folder named in any letters. Each run ends
# within its bound, says what happened, ends with its summary as its last
# line, and passes only when it should.
#   host_faults.sh PART WINE HOST_EXE GOOD_PLUGIN_DLL FAULT_PLUGIN_FOLDER PLAYER_EXE
# PART is one of ends, kinds, bounds, input, player (each a CTest test of its
# own, so that they run side by side), or all.
set -u
# shellcheck source=shell/report.sh
. "$(dirname "$0")/../../shell/report.sh"
# shellcheck source=shell/cleanup.sh
. "$(dirname "$0")/../../shell/cleanup.sh"
# shellcheck source=shell/waits.sh
. "$(dirname "$0")/../../shell/waits.sh"
# shellcheck source=shell/check_command.sh
. "$(dirname "$0")/../../shell/check_command.sh"
# shellcheck source=shell/windows_names.sh
. "$(dirname "$0")/../../shell/windows_names.sh"
# shellcheck source=shell/player.sh
. "$(dirname "$0")/../../shell/player.sh"
# shellcheck source=tests/tools/seen_player.sh
. "$(dirname "$0")/../tools/seen_player.sh"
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

# trimmed TEXT: without its leading and trailing spaces.
trimmed() {
    printf '%s' "$1" | sed 's/^ *//;s/ *$//'
}

# cases: runs each case of a table on standard input, one a line, with
# --call-timeout $quick_ms:
#   NAME | FAULT | SCRIPT (printf format) | STATUS | SUMMARY | TEXT
cases() {
    while IFS='|' read -r case_name fault script want summary text; do
        # shellcheck disable=SC2059 # the script is a format, for its \n
        printf "$(trimmed "$script")" >"$work/in"
        host "$(trimmed "$case_name")" "$quick" "$quick_ms" "$faults/$(trimmed "$fault")_plugin.dll"
        expect "$(trimmed "$want")" "$(trimmed "$summary")" "$(trimmed "$text")"
    done
}

one_key='host: 1 events; 0 of 0 expectations met; 0 bad lines'

no_event='host: 0 events; 0 of 0 expectations met; 0 bad lines'
if in_part ends; then
    # A plug-in that ends the process, by whatever call, or its calling
    # thread, or crashes where no call is made: a failure, said at once,
    # with the summary.
    cases <<EOF
ExitProcess(0) in HandleKey            | exit          | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the process in HandleKey (line 1) (status 0)
ExitProcess(0), looked up by name      | exit_by_name  | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the process in HandleKey (line 1) (status 0)
TerminateProcess(itself, 0)            | terminate     | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the process in HandleKey (line 1) (status 0)
ntdll's NtTerminateProcess(-1, 0)      | nt_terminate  | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the process in HandleKey (line 1) (status 0)
ntdll's RtlExitUserProcess(0)          | rtl_exit      | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the process in HandleKey (line 1) (status 0)
ExitProcess(0) in DllMain, on loading  | exit_on_load  | key 37\nexpect answer 1\n | 1 | $no_event | host: the plug-in ended the process in DllMain (loading the plug-in) (status 0)
ExitThread(0) in HandleKey             | exit_thread   | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the calling thread in HandleKey (line 1)
FreeLibraryAndExitThread in HandleKey  | free_and_exit | key 37\nexpect answer 1\n | 1 | $one_key | host: the plug-in ended the calling thread in HandleKey (line 1)
a crash on a thread the plug-in started, after HandleKey returned | thread_crash | key 37\nwait 2000\nfocus\n | 1 | $one_key | re:host: the plug-in crashed on a thread the plug-in started: access violation 0xC0000005 at thread_crash_plugin\.dll+0x[0-9A-F]*
ExitProcess(3) on a thread the plug-in started, after HandleKey returned | exit_later | key 37\nwait 2000\nfocus\n | 1 | $one_key | host: the plug-in ended the process between calls, on a thread of its own, after HandleKey (line 1) (status 3)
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
a thread that writes for ever after HandleKey | print_forever | key 37\nexpect answer 1\nwait 500\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults | host: the plug-in wrote more lines to standard output or error; they are not shown
the standard output handle closed       | close_out     | key 37\nexpect answer 1\n | 1 | $one_fault | line 1: HandleKey closed the standard output handle: a plug-in must leave the host's alone
the standard handles set to none        | set_std       | key 37\nexpect answer 1\n | 1 | host: 1 events; 1 of 1 expectations met; 0 bad lines; 2 plug-in faults | line 1: HandleKey replaced the standard error handle: a plug-in must leave the host's alone
EOF
fi

if in_part bounds; then
    # Every call is bounded, by the default bound or by --call-timeout.
    printf 'key 37\nexpect answer 1\n' >"$work/in"
    host "HandleKey that never returns, default bound" "$faults/hang_key_plugin.dll"
    expect 1 "$one_key" "host: HandleKey (line 1) did not return within 10 s"
    host "HandleKey that never returns" "$quick" "$quick_ms" "$faults/hang_key_plugin.dll"
    expect 1 "$one_key" "host: HandleKey (line 1) did not return within 2 s"
    printf 'focus\n' >"$work/in"
    host "AreYouInFocus that never returns" "$quick" "$quick_ms" "$faults/hang_focus_plugin.dll"
    expect 1 "$one_key" "host: AreYouInFocus (line 1) did not return within 2 s"
    printf 'about\n' >"$work/in"
    host "Configure that never returns" --answer-about "$quick" "$quick_ms" "$faults/hang_about_plugin.dll"
    expect 1 "$one_key" "host: Configure (line 1) did not return within 2 s"
    printf 'key 37\nexpect answer 1\n' >"$work/in"
    host "DllMain that takes 3 s, over the bound" "$quick" "$quick_ms" "$faults/slow_load_plugin.dll"
    expect 1 "$no_event" "host: DllMain (loading the plug-in) did not return within 2 s"
    host "DllMain that takes 3 s, within the bound" "$quick" 6000 "$faults/slow_load_plugin.dll"
    expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect answer 1"
    host "DllMain that never returns" "$quick" "$quick_ms" "$faults/hang_load_plugin.dll"
    expect 1 "host: 0 events; 0 of 0 expectations met; 0 bad lines" \
        "host: DllMain (loading the plug-in) did not return within 2 s"
    printf 'about\nexpect answer 1\n' >"$work/in"
    host "an About box of another caption is answered, and named" --answer-about "$quick" "$quick_ms" \
        "$faults/other_box_plugin.dll"
    expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
        'line 1: about: the box returned 1; the host pressed OK in the box "Settings": "A box whose caption is not About."'
    host "a Configure that shows no box is a fault" --answer-about "$quick" "$quick_ms" "$faults/silent_plugin.dll"
    expect 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: about: the box returned 1, but no box appeared: Configure must show its box"
fi

if in_part input; then
    # A run that performs no event checked nothing.
    : >"$work/in"
    host "an empty script" "$good"
    expect 1 "host: 0 events; 0 of 0 expectations met; 0 bad lines" "host: the script holds no events: nothing was checked"
    printf '# a comment\n\n   # another\n' >"$work/in"
    host "a script of comments" "$good"
    expect 1 "host: 0 events; 0 of 0 expectations met; 0 bad lines" "host: the script holds no events: nothing was checked"
    host "the NUL device as the script" "$good" NUL
    expect 1 "host: 0 events; 0 of 0 expectations met; 0 bad lines" "host: the script holds no events: nothing was checked"
    printf 'front host\nwait 10\n' >"$work/in"
    host "a script that never calls into the plug-in" "$good"
    expect 1 "host: 1 events; 0 of 0 expectations met; 0 bad lines" \
        "host: no line of the script calls into the plug-in (key, function, focus or about): nothing was checked"

    # Huge input is a bad line with its number, never a crash.
    {
        printf 'key 37\nexpect received'
        awk 'BEGIN { for (i = 0; i < 20000; i++) printf " +X*10000"; printf "\n" }'
        printf 'expect answer 0\n'
    } >"$work/in"
    host "20,000 items of +X*10000 on one line" "$good"
    expect 1 "host: 1 events; 1 of 1 expectations met; 1 bad lines" \
        "line 2: error: the line is longer than 4096 bytes" "    ok: expect answer 0"

    # Ctrl-C: the summary is the last line, once, whatever the main thread was
    # printing.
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

    # Keys that come after their event's end are no later event's.
    printf 'key 28\nexpect received nothing\nwait 500\nkey 37\nexpect received +X -X\n' >"$work/in"
    host "X posted 100 ms after HandleKey returned" --player-log "$work/player.log" "$faults/late_key_plugin.dll"
    expect 1 "host: 2 events; 1 of 2 expectations met; 0 bad lines; 1 player-log faults" \
        "line 4: out of turn: before this event, after the last one had ended, the player received +X, -X (late, or from elsewhere)" \
        "line 5: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"

    # A relative --player-log is the file in the folder the host started in,
    # whatever folder the plug-in moves to.
    printf 'key 37\nexpect received +X -X\n' >"$work/in"
    name="a relative --player-log, and a plug-in that changes the current folder"
    check_run "$name" "$bound" env -C "$work" "$wine" run "$host" --player-log player.log \
        "$faults/changes_folder_plugin.dll"
    expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"

    # A second host on the same player: the first, between two of its lines
    # (read from a pipe, so that the second has run to its end between
    # them, however long a loaded machine takes), sees the second's marks and
    # keys.
    mkfifo "$work/first.in"
    bounded "$bound" "the first host" "$wine" run "$host" --player-log "$work/player.log" "$faults/silent_plugin.dll" \
        <"$work/first.in" >"$work/first.out" 2>&1 &
    first=$!
    # shellcheck disable=SC2016 # expands when it runs
    at_exit 'kill "$first"'
    exec 3>"$work/first.in"
    printf 'focus\n' >&3
    if ! wait_for_log "$work/first.out" "line 1: focus:" 300 "$first"; then
        name="a second host on the same player"
        cp "$work/first.out" "$work/out"
        fail_run "the first host never ran its first line"
    else
        printf 'key 37\nexpect received +X -X\n' >"$work/in"
        host "a second host, started between the first's lines" --player-log "$work/player.log" "$good"
        expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
        printf 'key 37\nexpect received +X -X\n' >&3
        exec 3>&-
        check_status=0
        wait "$first" || check_status=$?
        cp "$work/first.out" "$work/out"
        name="the first host, whose player a second host drove meanwhile"
        expect 1 "host: 2 events; 0 of 1 expectations met; 0 bad lines; 2 player-log faults" \
            "line 2: out of turn: before this event, after the last one had ended, the player received +X, -X (late, or from elsewhere)" \
            "host: another host is driving this player: marks of another run came among this run's, so what the player received cannot be told apart" \
            "line 3: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"
    fi
    exec 3>&-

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

    # A player started anew, on the same log file: once it is ready (however
    # long a loaded machine takes), the host follows the new log, and the
    # player's start-up lines are nobody's.
    printf 'key 37\nexpect received +X -X\n' >"$work/in"
    for try in 1 2 3; do
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
        start_seen_player "$wine" "$player_exe" "$work/player.log" "$host" "$good" || exit 1
        host "a player started anew on the same log file, try $try" --player-log "$work/player.log" "$good"
        expect 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
    done
fi

finish
