#!/usr/bin/env bats
# The host simulator under the faults a user meets: each plug-in of the
# table that opens fault_plugins.cpp (one fault each), and besides a
# relative plug-in name beside another DLL of that name; a second host on
# the same player; a player started just before the host; huge lines; a run
# with no event or no call; Ctrl-C; a folder named in any letters. Each run
# ends within its bound, says what happened, ends with its summary as its
# last line, and passes only when it should. The cases come in five parts,
# "ends: ", "kinds: ", "bounds: ", "input: " and "player: ", each a CTest test
# of its own (bats --filter), so that they run side by side; within a part,
# the cases run side by side too (bats --jobs), each on a Wine desktop and
# with a player of its own.
#   WINE_SCRIPT= HOST= GOOD_PLUGIN= FAULTS= (the fault plug-ins' folder)
#   PLAYER_PROGRAM= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/host.bash
. "$BATS_TEST_DIRNAME/../bats/host.bash"

# host.bash's start_seen_player looks with the good plug-in.
PLUGIN=$GOOD_PLUGIN
# The plug-in's file name, as the build named it.
plugin_dll=$(basename "$GOOD_PLUGIN")
bound=30
quick_ms=2000
# The bound of the cases that wait one out: short, yet long enough for the
# calls before the one that hangs.
short_ms=1000
one_key='host: 1 events; 0 of 0 expectations met; 0 bad lines'
no_event='host: 0 events; 0 of 0 expectations met; 0 bad lines'
printed='host: the plug-in wrote to standard output or error:'
one_fault='host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults'
cdecl='a cdecl function keeps EBX, ESI, EDI and EBP, the direction flag clear, and the x87 control word and MXCSR as it found them'
changed='EBX changed (0x[0-9A-F]* -> 0x0BADF00D), ESI changed (0x[0-9A-F]* -> 0x0BADF00D), EDI changed (0x[0-9A-F]* -> 0x0BADF00D), EBP changed (0x[0-9A-F]* -> 0x0BADF00D), the x87 control word changed (0x[0-9A-F]* -> 0x[0-9A-F]*), MXCSR changed (0x[0-9A-F]* -> 0x[0-9A-F]*), the direction flag set'

setup() {
    own_desktop
    work=$BATS_TEST_TMPDIR
    input=$work/in
    : >"$input"
}

# tenths: the time, in tenths of a second since the machine started.
tenths() {
    awk '{ printf "%d", $1 * 10 }' /proc/uptime
}

# host ARG...: the host with the args, bounded, standard input from $input.
host() {
    run_bounded "$bound" "$WINE_SCRIPT" run "$HOST" "$@"
}

# script_case SCRIPT STATUS SUMMARY TEXT ARG...: the host on SCRIPT (a printf
# format) with the args, and assert_host's verdict on its run.
script_case() {
    local want=$2 summary=$3 text=$4
    # shellcheck disable=SC2059 # the script is a format, for its \n
    printf "$1" >"$input"
    shift 4
    host "$@"
    assert_host "$want" "$summary" "$text"
}

# fault_case FAULT SCRIPT STATUS SUMMARY TEXT: script_case on FAULT's
# plug-in, with --call-timeout $quick_ms.
fault_case() {
    script_case "$2" "$3" "$4" "$5" --call-timeout "$quick_ms" "$FAULTS/$1_plugin.dll"
}

# A plug-in that ends the process (the watcher sees the process gone,
# whatever call ended it) or its calling thread, or crashes where no
# call is made: a failure, said at once, with the summary. A child
# process the plug-in starts, which outlives its call, holds none of the
# run's pipes open: the run ends when its script does.
@test 'ends: ExitProcess(0) in HandleKey' {
    fault_case exit 'key 37\nexpect answer 1\n' 1 "$one_key" \
        'host: the plug-in ended the process in HandleKey (line 1) (status 0)'
}

@test 'ends: ExitProcess(0) in DllMain, on loading' {
    fault_case exit_on_load 'key 37\nexpect answer 1\n' 1 "$no_event" \
        'host: the plug-in ended the process in DllMain (loading the plug-in) (status 0)'
}

@test 'ends: ExitThread(0) in HandleKey' {
    fault_case exit_thread 'key 37\nexpect answer 1\n' 1 "$one_key" \
        'host: the plug-in ended the calling thread in HandleKey (line 1)'
}

@test 'ends: a crash on a thread the plug-in started, after HandleKey returned' {
    fault_case thread_crash 'key 37\nwait 2000\nfocus\n' 1 "$one_key" \
        're:host: the plug-in crashed on a thread the plug-in started: access violation 0xC0000005 at thread_crash_plugin\.dll+0x[0-9A-F]*'
}

@test 'ends: ExitProcess(3) on a thread the plug-in started, after HandleKey returned' {
    fault_case exit_later 'key 37\nwait 2000\nfocus\n' 1 "$one_key" \
        'host: the plug-in ended the process between calls, on a thread of its own, after HandleKey (line 1) (status 3)'
}

@test 'ends: a child process that outlives HandleKey' {
    fault_case child_lingers 'key 37\nexpect answer 1\n' 0 'host: 1 events; 1 of 1 expectations met; 0 bad lines' \
        'host: 1 events; 1 of 1 expectations met; 0 bad lines'
}

@test 'ends: a name returned at the address 16' {
    fault_case bad_name 'key 37\nexpect answer 1\n' 1 'host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults' \
        'host: EnumerateProgrammableFunction(0) returned 0x00000010, which is no name the host can read (no readable memory up to a NUL within 4096 bytes)'
}

@test 'ends: a name with no NUL within 4096 bytes' {
    fault_case long_name 'key 37\nexpect answer 1\n' 1 'host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults' \
        're:host: EnumerateProgrammableFunction(0) returned 0x[0-9A-F]*, which is no name the host can read (no readable memory up to a NUL within 4096 bytes)'
}

# A plug-in's own exception handling, and exceptions of other kinds: the
# crash is still seen and named, in the call it happened in.
@test 'kinds: a vectored handler that passes the crash on' {
    fault_case vectored 'key 37\nexpect answer 1\n' 1 "$one_key" \
        're:line 1: the plug-in crashed in HandleKey: access violation 0xC0000005 at vectored_plugin\.dll+0x[0-9A-F]*'
}

@test 'kinds: a stack overflow in HandleKey' {
    fault_case stack_overflow 'key 37\nexpect answer 1\n' 1 "$one_key" \
        're:line 1: the plug-in crashed in HandleKey: stack overflow 0xC00000FD at stack_overflow_plugin\.dll+0x[0-9A-F]*'
}

@test 'kinds: a C++ exception out of HandleKey' {
    fault_case cxx_throw 'key 37\nexpect answer 1\n' 1 "$one_key" \
        're:line 1: the plug-in crashed in HandleKey: C++ exception 0xE06D7363 at .*'
}

@test 'kinds: a crash handler of its own that ends the process' {
    fault_case own_filter 'key 37\nexpect answer 1\n' 1 "$one_key" \
        'host: the plug-in crashed in HandleKey (line 1): the process ended by access violation 0xC0000005, and the host'\''s crash report never came (did the plug-in set a crash handler of its own?)'
}

# A plug-in whose DllMain refuses the load has run code of its own: a
# fault of the plug-in, counted, with the summary.
@test 'kinds: DllMain that returns FALSE' {
    fault_case fail_load 'key 37\nexpect answer 1\n' 1 'host: 0 events; 0 of 0 expectations met; 0 bad lines; 1 plug-in faults' \
        'host: the plug-in refused to load: its DllMain returned FALSE (Windows error 1114)'
}

# A debug print left in: whatever the plug-in writes to standard output
# or error, by its handles or by the C runtime it shares with the host,
# is its own, said as such and a fault, never a line of the report (not
# even one like the summary); nor may it close or replace the handles.
@test 'kinds: a summary written to the standard output handle' {
    fault_case print_out 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        "$printed \"host: 1 events; 1 of 1 expectations met; 0 bad lines\""
}

@test 'kinds: a line written to the standard error handle' {
    fault_case print_err 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        "$printed \"debug: HandleKey called\""
}

@test 'kinds: a summary printed with the C runtime'\''s printf' {
    fault_case print_crt 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        "$printed \"host: 1 events; 1 of 1 expectations met; 0 bad lines\""
}

@test 'kinds: more lines than are shown, then a thread that writes for ever' {
    fault_case print_forever 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        'host: the plug-in wrote more lines to standard output or error; they are not shown'
}

@test 'kinds: 16 MB written with no line end, read in one pass' {
    fault_case print_long 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        're:host: the plug-in wrote to standard output or error: "x*\.\.\."'
}

@test 'kinds: a line on the worker'\''s record pipe that is no record' {
    fault_case bad_record 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        'host: the worker wrote a record that is none: "no record"'
}

# A plug-in that reads standard input (a "press Enter" left in) finds
# its end: the host has read its script whole before loading it, by a
# handle the C runtime the plug-in shares never saw.
@test 'kinds: a line read from standard input by the C runtime'\''s fgets' {
    fault_case reads_input 'key 37\nexpect answer 0\nkey 37\nexpect answer 0\n' 1 'host: 2 events; 0 of 2 expectations met; 0 bad lines' \
        'line 4: NOT MET: expect answer 0: the answer was 1'
}

@test 'kinds: the standard output handle closed' {
    fault_case close_out 'key 37\nexpect answer 1\n' 1 "$one_fault" \
        'line 1: HandleKey closed the standard output handle: a plug-in must leave the host'\''s alone'
}

@test 'kinds: the standard handles set to none' {
    fault_case set_std 'key 37\nexpect answer 1\n' 1 'host: 1 events; 1 of 1 expectations met; 0 bad lines; 2 plug-in faults' \
        'line 1: HandleKey replaced the standard error handle: a plug-in must leave the host'\''s alone'
}

# What a call leaves behind, and how it answers: a cdecl function keeps
# what its caller relies on, a DLL it imports must be there, a BOOL is 0
# or 1, a box is Configure's alone and has OK, a key goes to the
# player's key window whatever window is in front.
@test 'kinds: registers, flags and control words changed by HandleKey' {
    fault_case keeps_nothing 'key 37\nexpect answer 1\nkey 37\nexpect answer 1\n' 1 'host: 2 events; 2 of 2 expectations met; 0 bad lines; 1 plug-in faults' \
        "re:line 1: HandleKey returned with $changed: $cdecl"
}

@test 'kinds: an import of mingw'\''s shared runtime, not shipped' {
    fault_case needs_runtime 'key 37\nexpect answer 1\n' 1 'host: 0 events; 0 of 0 expectations met; 0 bad lines; 1 plug-in faults' \
        're:host: cannot load the plug-in .*needs_runtime_plugin\.dll (Windows error 126): it imports libgcc_s_dw2-1\.dll, which is neither beside it nor on the DLL search path: a mingw build links its runtime in with -static-libgcc -static-libstdc++'
}

@test 'kinds: a C++ bool returned as BOOL, false with its upper bits set' {
    fault_case cxx_bool 'key 44\nexpect answer 0\n' 1 'host: 1 events; 0 of 1 expectations met; 0 bad lines; 1 plug-in faults' \
        'line 1: HandleKey returned 0xABCDEF00, which is no BOOL of 0 or 1: the host reads any non-zero as yes'
}

@test 'kinds: a second box after the About box' {
    fault_case second_box 'about\nexpect answer 1\n' 1 'host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults' \
        'line 1: Configure showed a second box: the About box is one box: the box "Goodbye": "Thank you for using it." [OK]; the host pressed OK'
}

@test 'kinds: an About box of Yes and No' {
    fault_case yes_no_box 'about\n' 1 'host: 1 events; 0 of 0 expectations met; 0 bad lines; 1 plug-in faults' \
        'line 1: Configure'\''s box has no OK button: the About box has OK alone: the box "About": "Check for updates?" [Yes] [No]; the host pressed No'
}

@test 'kinds: a box shown by HandleKey' {
    fault_case key_box 'key 37\nexpect answer 1\n' 1 'host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults' \
        'line 1: HandleKey showed a box: only Configure shows one, the About box: the box "Debug": "HandleKey was called" [OK]; the host pressed OK'
}

@test 'kinds: keys posted to the window in front, the host'\''s' {
    fault_case front_key 'key 37\nexpect answer 1\n' 1 'host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults' \
        'line 1: HandleKey sent keys to the window in front, the host'\''s own, which received +X, -X: a plug-in posts its keys to the player'\''s key window, found by its class, wherever the front is'
}

# A plug-in that reads standard input finds its end at once, whatever the
# host's own is: here a pipe that stays open, as a terminal does.
@test "kinds: a plug-in that reads standard input, the host's a pipe left open" {
    printf 'key 37\nexpect answer 1\n' >"$work/key.script"
    rm "$input"
    mkfifo "$input"
    sleep 60 >"$input" 3>&- &
    ended_after_case $!
    host --call-timeout "$quick_ms" "$FAULTS/reads_input_plugin.dll" "$work/key.script"
    assert_host 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect answer 1"
}

# Every call is bounded, by the default bound (one case waits it out) or by
# --call-timeout; each case waits no longer than shows its bound.
@test "bounds: HandleKey that never returns, default bound" {
    script_case 'key 37\nexpect answer 1\n' 1 "$one_key" "host: HandleKey (line 1) did not return within 10 s" \
        "$FAULTS/hang_key_plugin.dll"
}

@test "bounds: HandleKey that never returns" {
    script_case 'key 37\nexpect answer 1\n' 1 "$one_key" "host: HandleKey (line 1) did not return within 1 s" \
        --call-timeout "$short_ms" "$FAULTS/hang_key_plugin.dll"
}

@test "bounds: AreYouInFocus that never returns" {
    script_case 'focus\n' 1 "$one_key" "host: AreYouInFocus (line 1) did not return within 1 s" \
        --call-timeout "$short_ms" "$FAULTS/hang_focus_plugin.dll"
}

@test "bounds: Configure that never returns" {
    script_case 'about\n' 1 "$one_key" "host: Configure (line 1) did not return within 1 s" \
        --answer-about --call-timeout "$short_ms" "$FAULTS/hang_about_plugin.dll"
}

# DllMain takes 0.5 s: over a bound of 200 ms, within one of 4 s.
@test "bounds: DllMain that takes 0.5 s, over the bound" {
    script_case 'key 37\nexpect answer 1\n' 1 "$no_event" \
        "host: DllMain (loading the plug-in) did not return within 200 ms" --call-timeout 200 "$FAULTS/slow_load_plugin.dll"
}

@test "bounds: DllMain that takes 0.5 s, within the bound" {
    script_case 'key 37\nexpect answer 1\n' 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
        "    ok: expect answer 1" --call-timeout 4000 "$FAULTS/slow_load_plugin.dll"
}

@test "bounds: DllMain that never returns" {
    script_case 'key 37\nexpect answer 1\n' 1 "$no_event" \
        "host: DllMain (loading the plug-in) did not return within 1 s" --call-timeout "$short_ms" \
        "$FAULTS/hang_load_plugin.dll"
}

@test "bounds: an About box of another caption is answered, and named" {
    script_case 'about\nexpect answer 1\n' 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
        'line 1: about: the box returned 1; the host pressed OK in the box "Settings": "A box whose caption is not About." [OK]' \
        --answer-about --call-timeout "$quick_ms" "$FAULTS/other_box_plugin.dll"
}

# A call that returns within its bound, but late: the host's thread was held
# that long.
@test "bounds: HandleKey that takes 1.2 s" {
    script_case 'key 37\nexpect answer 1\n' 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "re:line 1: HandleKey took [0-9]*\.[0-9] s to return: the host's thread, and the remote with it, waits that long; a call should return within 1 s" \
        --call-timeout 4000 "$FAULTS/slow_key_plugin.dll"
}

@test "bounds: a Configure that shows no box is a fault" {
    script_case 'about\nexpect answer 1\n' 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: about: the box returned 1, but no box appeared: Configure must show its box" \
        --answer-about --call-timeout "$quick_ms" "$FAULTS/silent_plugin.dll"
}

# A run that performs no event checked nothing.
@test "input: an empty script" {
    script_case '' 1 "$no_event" "host: the script holds no events: nothing was checked" "$GOOD_PLUGIN"
}

@test "input: a script of comments" {
    script_case '# a comment\n\n   # another\n' 1 "$no_event" "host: the script holds no events: nothing was checked" \
        "$GOOD_PLUGIN"
}

@test "input: the NUL device as the script" {
    script_case '' 1 "$no_event" "host: the script holds no events: nothing was checked" "$GOOD_PLUGIN" NUL
}

@test "input: a script that never calls into the plug-in" {
    script_case 'front host\nwait 10\n' 1 "host: 1 events; 0 of 0 expectations met; 0 bad lines" \
        "host: no line of the script calls into the plug-in (key, function, focus or about): nothing was checked" \
        "$GOOD_PLUGIN"
}

# The file checked is the file loaded, by its full name: no ".dll" is added
# to a name without an extension, where a program of that name with ".dll"
# lies beside it.
@test "input: a plug-in named without an extension, beside a program of its name and .dll" {
    mkdir "$work/ext"
    cp "$GOOD_PLUGIN" "$work/ext/plug"
    cp "$HOST" "$work/ext/plug.dll"
    script_case 'key 41\nexpect answer 0\n' 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" \
        "host: loaded $(windows_path "$work/ext/plug")" "$work/ext/plug"
}

# Huge input is a bad line with its number, never a crash.
@test "input: 20,000 items of +X*10000 on one line" {
    {
        printf 'key 37\nexpect received'
        awk 'BEGIN { for (i = 0; i < 20000; i++) printf " +X*10000"; printf "\n" }'
        printf 'expect answer 0\n'
    } >"$input"
    host "$GOOD_PLUGIN"
    assert_host 1 "host: 1 events; 1 of 1 expectations met; 1 bad lines" \
        "line 2: error: the line is longer than 4096 bytes" "    ok: expect answer 0"
}

# Ctrl-C: the summary is the last line, once, whatever the main thread was
# printing. The race is narrow: a few tries, each with enough lines that the
# run is still printing when the signal comes, and few enough that a try
# the signal missed is over in seconds.
@test "input: Ctrl-C in a run that prints without a pause cuts it short, its summary last" {
    local events=20000 cut_short=0 try running tries signalled last before started
    awk -v events="$events" 'BEGIN { for (i = 0; i < events; i++) print "key 44" }' >"$input"
    for try in 1 2 3 4; do
        # On the session's own desktop, run straight, so that the signal
        # reaches host.exe itself and not a launcher in front of it; key 44
        # is taken by no player, whatever windows that desktop holds.
        started=$(date +%s)
        WINE_TEST_DESKTOP='' "$WINE_SCRIPT" run "$HOST" "$GOOD_PLUGIN" <"$input" >"$work/out" 2>&1 3>&- &
        running=$!
        ended_after_case "$running"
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
        wait_gone "$running" 300 || :
        status=0
        wait "$running" || status=$?
        echo "# try $try: the signal $((signalled - started)) s after the start, the end $(($(date +%s) - signalled)) s after the signal" >&3
        output=$(tr -d '\r' <"$work/out")
        mapfile -t lines <<<"$output"
        last=${lines[${#lines[@]} - 1]}
        before=${lines[${#lines[@]} - 2]:-}
        [[ $last == 'host: '*' events; 0 of 0 expectations met; 0 bad lines' ]] ||
            fail "try $try: the last line is not the summary: $last"
        if [ "$before" = "host: interrupted; the run is cut short" ]; then
            cut_short=$((cut_short + 1))
            assert_host 1 "$last"
        elif [ "$last" = "host: $events events; 0 of 0 expectations met; 0 bad lines" ] &&
            ! grep -q '^host: interrupted' <<<"$output"; then
            # The whole script ran though the signal was sent: under Wine a
            # Ctrl-C now and then reaches the handler only seconds later.
            # This try says nothing of Ctrl-C.
            echo "# try $try: the run went to its end before the signal was handled; not counted" >&3
        else
            fail "try $try: the line before the summary is not the interruption: $before"
        fi
    done
    [ "$cut_short" -gt 0 ] || fail "none of the four tries was cut short by the signal"
}

# Ctrl-C while the host still reads its script from a standard input that
# stays open (a person typing): the summary is still the last line. The
# host prints nothing before it has read its script, so a try that sent the
# signal before the host could take it says nothing: each try waits longer,
# and one cut short with its summary is enough.
@test "input: Ctrl-C while the script is typed cuts the run short, its summary last" {
    local wait_s typist running
    mkfifo "$work/typing"
    for wait_s in 1 2 4; do
        sleep 60 >"$work/typing" 3>&- &
        typist=$!
        ended_after_case "$typist"
        WINE_TEST_DESKTOP='' "$WINE_SCRIPT" run "$HOST" "$GOOD_PLUGIN" <"$work/typing" >"$work/out" 2>&1 3>&- &
        running=$!
        ended_after_case "$running"
        sleep "$wait_s"
        kill -INT "$running"
        wait_gone "$running" 300 || :
        status=0
        wait "$running" || status=$?
        stop_background "$typist"
        output=$(tr -d '\r' <"$work/out")
        mapfile -t lines <<<"$output"
        if [ "${lines[${#lines[@]} - 2]:-}" = "host: interrupted; the run is cut short" ]; then
            assert_host 1 "$no_event"
            return 0
        fi
        echo "# after $wait_s s: not cut short with its summary; tried again, later" >&3
    done
    fail "no try ended with the interruption and the summary: $output"
}

# Against a running player, each case with its own.

# The file named is the file loaded: a relative name is relative to the
# current folder, never a DLL of that name beside the host.
@test "player: a silent plug-in named by its bare name, or .\\ and its name, in the current folder is the one loaded" {
    local named
    start_seen_player "$work/player.log"
    mkdir "$work/here"
    cp "$FAULTS/silent_plugin.dll" "$work/here/$plugin_dll"
    printf 'key 37\nexpect received +X -X\n' >"$input"
    for named in "$plugin_dll" ".\\$plugin_dll"; do
        run_bounded "$bound" env -C "$work/here" "$WINE_SCRIPT" run "$HOST" --player-log ../player.log "$named"
        assert_equal "${lines[0]}" "host: loaded $(windows_path "$work/here/$plugin_dll")"
        assert_host 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
            "line 2: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"
    done
}

# A calling-convention slip is a failure, even when every answer is right.
@test "player: stdcall exports are a failure, though every answer is right" {
    start_seen_player "$work/player.log"
    printf 'key 37\nexpect answer 1\nexpect received +X -X\n' >"$input"
    host --player-log "$work/player.log" "$FAULTS/stdcall_plugin.dll"
    assert_host 1 "host: 1 events; 2 of 2 expectations met; 0 bad lines; 2 plug-in faults" \
        "host: EnumerateProgrammableFunction removed 4 bytes of its arguments: the host expects cdecl" \
        "line 1: HandleKey removed 12 bytes of its arguments: the host expects cdecl"
}

# +X and -X are WM_KEYDOWN and WM_KEYUP with lParam 0, and nothing else.
@test "player: X as WM_SYSKEYDOWN, with lParam 1, or with a WM_CHAR between is not +X -X" {
    start_seen_player "$work/player.log"
    printf 'key 37\nexpect received +X -X\n' >"$input"
    host --player-log "$work/player.log" "$FAULTS/sys_key_plugin.dll"
    assert_host 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was +X as WM_SYSKEYDOWN with lParam 0x20000000"
    host --player-log "$work/player.log" "$FAULTS/lparam_one_plugin.dll"
    assert_host 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was +X with lParam 0x00000001"
    host --player-log "$work/player.log" "$FAULTS/char_key_plugin.dll"
    assert_host 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines" \
        "line 2: NOT MET: expect received +X -X: item 2 should be -X, was WM_CHAR wParam=0x78 lParam=0x00000000"
}

# A key reaches the player posted to its key window, or it is told how it
# came: sent past the queue, or broadcast to every window.
@test "player: X sent with SendMessageA, or posted to HWND_BROADCAST, is told as such" {
    start_seen_player "$work/player.log"
    printf 'key 37\nexpect received +X -X\n' >"$input"
    host --player-log "$work/player.log" "$FAULTS/sent_key_plugin.dll"
    assert_host 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: the player received +X sent, not posted, -X sent, not posted: a plug-in posts its keys (PostMessageA), never sends them, so that a player that does not answer cannot hold the host" \
        "line 2: NOT MET: expect received +X -X: item 1 should be +X, was +X sent, not posted"
    host --player-log "$work/player.log" "$FAULTS/broadcast_key_plugin.dll"
    assert_host 1 "host: 1 events; 0 of 1 expectations met; 0 bad lines; 1 plug-in faults" \
        "line 1: HandleKey sent keys to every window: a hidden window of the host's, which no plug-in has reason to touch, received them (HWND_BROADCAST?): a plug-in posts its keys to the player's key window alone" \
        "re:line 2: NOT MET: expect received +X -X: item [12] should be [-+]X, was +X at the focus window"
}

# Keys that come after their event's end are no later event's.
@test "player: X posted 250 ms after HandleKey returned is out of turn" {
    start_seen_player "$work/player.log"
    printf 'key 28\nexpect received nothing\nwait 1500\nkey 37\nexpect received +X -X\n' >"$input"
    host --player-log "$work/player.log" "$FAULTS/late_key_plugin.dll"
    assert_host 1 "host: 2 events; 1 of 2 expectations met; 0 bad lines; 1 player-log faults" \
        "line 4: out of turn: before this event, after the last one had ended, the player received +X, -X (late, or from elsewhere)" \
        "line 5: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"
}

# After the last event too: the host gives the player as long as a script's
# wait would, and a key that comes then fails the run, though every
# expectation was met.
@test "player: X posted 250 ms after the last event's HandleKey returned fails the run" {
    start_seen_player "$work/player.log"
    printf 'key 28\nexpect received nothing\n' >"$input"
    host --player-log "$work/player.log" "$FAULTS/late_key_plugin.dll"
    assert_host 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 player-log faults" \
        "host: out of turn: after the last event had ended, the player received +X, -X (late, or from elsewhere)"
}

# Every event ends with the player's answer to its mark: a log that no
# player writes (a stale copy) fails the run at its first mark.
@test "player: a copy of the player's log, which no player writes, fails at the first mark" {
    start_seen_player "$work/player.log"
    cp "$work/player.log" "$work/stale.log"
    printf 'key 37\nexpect answer 1\n' >"$input"
    host --player-log "$work/stale.log" "$GOOD_PLUGIN"
    assert_host 1 "host: 1 events; 1 of 1 expectations met; 0 bad lines; 1 player-log faults" \
        "host: the player never answered the host's mark (the player did not answer within 3000 ms): is $(windows_path "$work/stale.log") the log of the player that is running?"
}

# A relative --player-log is the file in the folder the host started in,
# whatever folder the plug-in moves to.
@test "player: a relative --player-log, and a plug-in that changes the current folder" {
    start_seen_player "$work/player.log"
    printf 'key 37\nexpect received +X -X\n' >"$input"
    run_bounded "$bound" env -C "$work" "$WINE_SCRIPT" run "$HOST" --player-log player.log \
        "$FAULTS/changes_folder_plugin.dll"
    assert_host 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
}

# A second host on the same player: the first, in a wait between two of its
# events, sees the second's marks and keys. The second must have run to its
# end within the wait: a try where a loaded machine took longer says
# nothing, and the next waits twice as long.
@test "player: a second host on the same player: both say so" {
    local wait_ms first began took first_status
    start_seen_player "$work/player.log"
    for wait_ms in 3000 6000 12000; do
        printf 'focus\nwait %s\nkey 37\nexpect received +X -X\n' "$wait_ms" >"$work/first.script"
        timeout --foreground -k 2 "$bound" "$WINE_SCRIPT" run "$HOST" --player-log "$work/player.log" \
            "$FAULTS/silent_plugin.dll" "$work/first.script" </dev/null >"$work/first.out" 2>&1 3>&- &
        first=$!
        ended_after_case "$first"
        wait_for_log "$work/first.out" "line 2: wait" 300 "$first" ||
            fail "the first host never began its wait: $(cat "$work/first.out")"
        began=$(tenths)
        printf 'key 37\nexpect received +X -X\n' >"$input"
        host --player-log "$work/player.log" "$GOOD_PLUGIN"
        took=$(($(tenths) - began))
        # The first's last marks, logged late by a loaded player, can land in
        # the second's run: it then rightly says so, and the try says nothing.
        if grep -q '^host: another host is driving this player' <<<"$output"; then
            wait "$first" || :
            echo "# the first host's marks came in the second's run of a wait of $wait_ms ms: not counted" >&3
            continue
        fi
        assert_host 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
        first_status=0
        wait "$first" || first_status=$?
        if [ "$took" -ge $((wait_ms / 100 - 5)) ]; then
            echo "# the second host took $((took / 10)).$((took % 10)) s, too long for a wait of $wait_ms ms: not counted" >&3
            continue
        fi
        output=$(tr -d '\r' <"$work/first.out") status=$first_status
        mapfile -t lines <<<"$output"
        assert_host 1 "host: 2 events; 0 of 1 expectations met; 0 bad lines; 2 player-log faults" \
            "line 3: out of turn: before this event, after the last one had ended, the player received +X, -X (late, or from elsewhere)" \
            "host: another host is driving this player: marks of another run came among this run's, so what the player received cannot be told apart" \
            "line 4: NOT MET: expect received +X -X: item 1 should be +X, was nothing more"
        return 0
    done
    fail "no try ran the second host within the first's wait"
}

# Any folder name: the plug-in, the script and the player's log in one.
@test "player: a folder named in other letters holds the plug-in, the script and the player's log" {
    local folder="$work/Загрузки 下载"
    start_seen_player "$work/player.log"
    mkdir "$folder"
    cp "$GOOD_PLUGIN" "$folder/$plugin_dll"
    printf 'key 37\nexpect answer 1\nexpect received +X -X\n' >"$folder/key.script"
    ln -s "$work/player.log" "$folder/player.log"
    host --player-log "$folder/player.log" "$folder/$plugin_dll" "$folder/key.script"
    assert_host 0 "host: 1 events; 2 of 2 expectations met; 0 bad lines" \
        "host: loaded $(windows_path "$folder/$plugin_dll")"
}

# A player started anew on the log file a host is following: once it is
# ready, the host reads the new log from its start, and the player's start-up
# lines are nobody's. A try whose player took longer than the host waits for
# one (5 s), or stayed out of its sight, says nothing.
@test "player: a player started anew on the log a host follows: the host reads the new log" {
    local try anew began took anew_status
    start_seen_player "$work/player.log"
    printf 'key 37\nexpect received +X -X\n' >"$work/anew.script"
    for try in 1 2 3; do
        stop_background "$player"
        timeout --foreground -k 2 "$bound" "$WINE_SCRIPT" run "$HOST" --player-log "$work/player.log" "$GOOD_PLUGIN" \
            "$work/anew.script" </dev/null >"$work/anew.out" 2>&1 3>&- &
        anew=$!
        ended_after_case "$anew"
        wait_for_log "$work/anew.out" "host: player's log" 300 "$anew" ||
            fail "the host never began to follow the log: $(cat "$work/anew.out")"
        began=$(tenths)
        start_player "$work/player.log"
        took=$(($(tenths) - began))
        anew_status=0
        wait "$anew" || anew_status=$?
        output=$(tr -d '\r' <"$work/anew.out") status=$anew_status
        mapfile -t lines <<<"$output"
        if [ "$status" -ne 0 ] && { [ "$took" -ge 40 ] || grep -q 'no window of class' <<<"$output"; }; then
            echo "# try $try: the player was ready after $((took / 10)).$((took % 10)) s, or unseen: not counted" >&3
            continue
        fi
        assert_host 0 "host: 1 events; 1 of 1 expectations met; 0 bad lines" "    ok: expect received +X -X"
        return 0
    done
    fail "no try had a player ready within the host's wait"
}
