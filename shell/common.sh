# shellcheck shell=sh
# The shell helpers of ./dev, its commands and the shell tests; sourced, never
# run. POSIX sh, so that the tests (run by sh from CTest) and dev (bash) share
# it.
#
# Reporting (tests):    ok TEXT, fail TEXT [FILE], finish
# Stopping (dev):       die TEXT
# Cleaning up:          at_exit COMMAND   (run at exit, last first, also after
#                                          an interrupt), make_work
# Waiting, bounded:     wait_for_log FILE WORDS TENTHS [PID], bounded SECONDS
#                       WHAT COMMAND...
# Checking a command:   check_command NAME STATUS TEXT SECONDS COMMAND...
# Windows names:        windows_path PATH
# The stand-in player:  start_player WINE PLAYER_EXE LOG
# Building (dev):       build PRESET [TARGET...], quietly
# The built files:      plugin_dll_in FOLDER, $HOST_EXE $PLAYER_EXE $SELFTEST_EXE, and
#                       tree_files PRESET for $tree_bin and $tree_wine
#
# The stand-in player's log holds one event a line (CRLF line ends: it is
# written on Windows), each line's kind given by its leading words:
#   ready                                 both windows exist
#   key down NAME wParam=0x.. lParam=0x........
#   key up NAME wParam=0x.. lParam=0x........
#                                         a key message at the key window;
#                                         NAME is X, Up, Down, 0x20...
#   front key window, front focus window  a window came to the front
#   mark RUN.N                            the host's mark N of run RUN
#   closed                                the player is ending
# Scripts look at it only through log_has and wait_for_log, which match a
# line by its leading words, whole words: log_has "$log" 'key up V' matches
# "key up V wParam=0x56 lParam=0x00000000" and not "key up Volume...".

# shellcheck disable=SC2034,SC2016 # variables for the sourcing scripts; actions run later
# The programs' file names, by their CMake targets.
HOST_EXE=host.exe
PLAYER_EXE=player.exe
SELFTEST_EXE=selftest.exe

# plugin_dll_in FOLDER: the plug-in's file name, as the project in FOLDER
# sets it, once: set(PLUGIN_NAME ...) in its plugin/CMakeLists.txt.
plugin_dll_in() {
    plugin_name=$(sed -n 's/^set(PLUGIN_NAME \([A-Za-z0-9_.-]*\))$/\1/p' "$1/plugin/CMakeLists.txt" 2>/dev/null)
    [ -n "$plugin_name" ] || die "no set(PLUGIN_NAME ...) in $1/plugin/CMakeLists.txt"
    echo "$plugin_name.dll"
}

# tree_files PRESET: the programs' folder and the Wine wrapper of a build tree
# (relative to the project folder).
tree_files() {
    tree_bin=build/$1/bin
    tree_wine=build/$1/wine/wine
}

# --- Building --------------------------------------------------------------

# configure PRESET: configures a preset quietly: its output is shown only if
# it fails.
configure() {
    mkdir -p build
    # A tree configured with another generator (make, before Ninja) is
    # configured anew in place; its Wine prefix is kept.
    cache=build/$1/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
        rm -rf "$cache" "build/$1/CMakeFiles"
    fi
    if ! cmake --preset "$1" >"build/configure-$1.log" 2>&1; then
        cat "build/configure-$1.log" >&2
        echo "dev: configuring $1 failed" >&2
        return 1
    fi
}

# build PRESET [TARGET...]: builds a preset, or some of its targets, quietly:
# the compiler's output is shown only if the build fails.
build() {
    build_preset=$1
    shift
    configure "$build_preset" || return 1
    build_log="build/build-$build_preset.log"
    if [ $# -gt 0 ]; then
        set -- --target "$@"
    fi
    if ! cmake --build --preset "$build_preset" --parallel "$(nproc)" "$@" >"$build_log" 2>&1; then
        cat "$build_log" >&2
        echo "dev: building $build_preset failed" >&2
        return 1
    fi
}

# --- Reporting -------------------------------------------------------------

failures=0

ok() {
    echo "ok    $1"
}

# fail TEXT [FILE]: a failed check, with the end of FILE (a program's output)
# below it.
fail() {
    echo "FAIL  $1"
    if [ -n "${2:-}" ]; then
        tail -n "${fail_lines:-8}" "$2" | sed 's/^/      | /'
    fi
    failures=$((failures + 1))
}

# The script's status: 0 when no check failed.
finish() {
    [ "$failures" -eq 0 ]
}

# whole_number TEXT LOW HIGH: whether TEXT is a whole number from LOW to
# HIGH, in digits alone, without a leading zero ("08", " 5", "+5", "5s" and
# "1e3" are not).
whole_number() {
    case "$1" in
    '' | *[!0-9]* | 0?*) return 1 ;;
    esac
    [ "${#1}" -le 9 ] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]
}

# die TEXT: dev's one way to stop on an error.
die() {
    echo "dev: $*" >&2
    exit 1
}

# --- Cleaning up -----------------------------------------------------------

exit_actions=""

run_exit_actions() {
    exit_status=$?
    exit_run=$exit_actions
    exit_actions=""
    # Each action once, even if one of them is interrupted.
    eval "$exit_run"
    exit "$exit_status"
}

# interrupted_by SIGNAL STATUS: says so (in ./dev), and exits, running the
# exit actions. Once: a signal sent to ./dev and to its group at once comes
# twice, and a second one must not cut the cleanup short.
interrupted_by() {
    trap '' INT TERM HUP
    if [ -n "${DEV_COMMAND:-}" ]; then
        echo "dev: $DEV_COMMAND: interrupted ($1): ending what it started" >&2
    fi
    exit "$2"
}

# trap_interrupts: INT, TERM and HUP end the script by interrupted_by, with
# its exit actions.
trap_interrupts() {
    trap run_exit_actions EXIT
    trap 'interrupted_by INT 130' INT
    trap 'interrupted_by TERM 143' TERM
    trap 'interrupted_by HUP 129' HUP
}

# at_exit COMMAND: runs COMMAND (a string for eval) when the script ends, how
# ever it ends: normally, by exit, or by Ctrl-C, TERM or a closed terminal.
# Later ones run first.
at_exit() {
    exit_actions="$1 >/dev/null 2>&1 || true
$exit_actions"
    trap_interrupts
    # A reader that went away (a killed player, a closed pipe) is a failed
    # write to be reported, not a silent death.
    trap '' PIPE
}

# make_work: $work, a new temporary folder, removed at exit.
make_work() {
    work=$(mktemp -d)
    at_exit 'rm -rf "$work"'
}

# --- Waiting, bounded ------------------------------------------------------

# log_has FILE WORDS: whether a line of FILE starts with WORDS, as whole
# words.
log_has() {
    [ -r "$1" ] && awk -v words="$2" '
        { sub(/\r$/, "") }
        index($0, words) == 1 && (length($0) == length(words) || substr($0, length(words) + 1, 1) == " ") { found = 1; exit }
        END { exit !found }' "$1"
}

# wait_for_log FILE WORDS TENTHS [PID]: waits up to TENTHS tenths of a second
# for a line of FILE that starts with WORDS; fails sooner when the process
# PID, if given, has ended.
wait_for_log() {
    tries=0
    until log_has "$1" "$2"; do
        tries=$((tries + 1))
        [ "$tries" -le "$3" ] || return 1
        if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then
            # It may have written the line just before it ended.
            log_has "$1" "$2"
            return
        fi
        sleep 0.1
    done
}

# wait_gone PID TENTHS: waits up to TENTHS tenths of a second for the process
# PID to end; fails if it is still running then.
wait_gone() {
    tries=0
    while kill -0 "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le "$2" ] || return 1
        sleep 0.1
    done
}

# bounded SECONDS WHAT COMMAND...: runs COMMAND for at most SECONDS (then
# TERM, and KILL 2 s later); its status, 124 after a hang, which is named on
# standard error. COMMAND stays in the caller's process group, so that Ctrl-C
# reaches it as it reaches the caller.
bounded() {
    seconds=$1
    what=$2
    shift 2
    bounded_status=0
    timeout --foreground -k 2 "$seconds" "$@" || bounded_status=$?
    if [ "$bounded_status" -eq 124 ] || [ "$bounded_status" -eq 137 ]; then
        echo "$what: still running after $seconds s: ended" >&2
        return 124
    fi
    return "$bounded_status"
}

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

# windows_path PATH: the Windows name Wine gives a Unix path (drive Z: is /).
windows_path() {
    # shellcheck disable=SC1003 # a backslash, not an escape
    printf 'Z:%s\n' "$1" | tr / '\\'
}

# --- The stand-in player ---------------------------------------------------

# start_player WINE PLAYER_EXE LOG [ARGUMENT...]: starts the stand-in player
# in the running Wine session, standard input from $player_input (or
# /dev/null), and waits up to 20 s for its "ready". Sets $player, its
# process, which ends with the script. Fails, with a word, if it never got
# ready.
start_player() {
    start_wine=$1
    start_exe=$2
    start_log=$3
    shift 3
    "$start_wine" run "$start_exe" --log "$start_log" "$@" <"${player_input:-/dev/null}" >/dev/null 2>&1 &
    player=$!
    at_exit 'kill "$player"'
    if ! wait_for_log "$start_log" ready 200 "$player"; then
        echo "the stand-in player did not start within 20 s ($start_exe)" >&2
        return 1
    fi
}

# --- Processes -------------------------------------------------------------

# identity PID: "PID START", the start time telling a process from a later
# one given the same number.
identity() {
    [ -r "/proc/$1/stat" ] || return 1
    identity_start=$(sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f20) || return 1
    echo "$1 $identity_start"
}

# alive "PID START": whether that very process still runs.
alive() {
    [ "$(identity "${1%% *}" 2>/dev/null || true)" = "$1" ]
}

# command_of PID: its command line, shortened.
command_of() {
    tr '\0' ' ' 2>/dev/null <"/proc/$1/cmdline" | cut -c1-100 | sed 's/ $//'
}

# session_of PID: the session the process belongs to.
session_of() {
    sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f4
}

# processes_in FOLDER: "PID COMMAND" for every process that works in FOLDER
# (its folder, command line or Wine prefix lies in it), but for those of the
# caller's own session: the caller looks for what it started in sessions of
# their own (setsid), and for what escaped them.
processes_in() {
    own_session=$(session_of $$)
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [ "$(session_of "$pid")" != "$own_session" ] || continue
        cwd=$(readlink "$proc/cwd" 2>/dev/null) || continue
        case "$cwd/" in
        "$1"/*)
            echo "$pid $(command_of "$pid")"
            continue
            ;;
        esac
        if tr '\0' '\n' 2>/dev/null <"$proc/cmdline" | grep -qF -- "$1/" ||
            tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qF -- "WINEPREFIX=$1/"; then
            echo "$pid $(command_of "$pid")"
        fi
    done
}
