# shellcheck shell=sh
# The shell library of ./dev, its commands, the Wine wrapper and the shell
# tests' helpers: one file, sourced once, never run; POSIX sh, so that the
# scripts run by sh (the wrapper, tests/dev/run.sh) and ./dev (bash) share
# it. It holds no test's verdict: the tests' assertions are bats-assert's
# and tests/bats/helper.bash's. Its sections, in order: reporting, cleaning
# up, bounded waits, processes, whole numbers, Windows names, the built
# files' names, building, the stand-in player; each opens with a "# ---"
# line that says what it holds. A script sources it by its own path, as
#   . "$(dirname "$0")/../../shell/library.sh"
# (the folder a test runs in is not the project's).

# --- Reporting: ./dev's stop (die).

# die TEXT: dev's one way to stop on an error. Printed with printf: sh's
# echo would read a Windows path's backslashes (Z:\tmp) as escapes.
die() {
    printf 'dev: %s\n' "$*" >&2
    exit 1
}

# --- Cleaning up: actions run when the script ends, however it ends, and a
# temporary folder removed then.

exit_actions=""

run_exit_actions() {
    exit_status=$?
    exit_run=$exit_actions
    exit_actions=""
    # Each action once, even if one of them is interrupted.
    eval "$exit_run"
    exit "$exit_status"
}

# interrupted_by SIGNAL STATUS: exits, running the exit actions. Once: a
# signal sent to ./dev and to its group at once comes twice, and a second one
# must not cut the cleanup short. ./dev itself says that it was interrupted
# (on_signal): this shell may never see the signal, when what it waits for
# ends of it first and ends this shell by its status.
interrupted_by() {
    trap '' INT TERM HUP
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
    # shellcheck disable=SC2034 # the sourcing script's folder
    work=$(mktemp -d)
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'rm -rf "$work"'
}

# --- Waiting, bounded: for a line of a log, for a process to end, for a command
# to finish.

# log_has FILE WORDS: whether a line of FILE starts with WORDS, as whole
# words, a CR at its end ignored: log_has "$log" 'key up V' matches
# "key up V wParam=0x56 lParam=0x00000000" and not "key up Volume...". (The
# stand-in player's log and its line kinds: the stand-in player, below.)
log_has() {
    [ -r "$1" ] && awk -v words="$2" '
        { sub(/\r$/, "") }
        index($0, words) == 1 && (length($0) == length(words) || substr($0, length(words) + 1, 1) == " ") { found = 1; exit }
        END { exit !found }' "$1"
}

# wait_for_log FILE WORDS TENTHS [PID]: waits up to TENTHS tenths of a second
# for a line of FILE that starts with WORDS (as log_has matches it); fails
# sooner when the process PID, if given, has ended.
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

# wait_for_file FILE TENTHS: waits up to TENTHS tenths of a second for FILE
# to be written (not empty: its writer writes it whole, or moves it in);
# fails if it is still empty or missing then.
wait_for_file() {
    tries=0
    until [ -s "$1" ]; do
        tries=$((tries + 1))
        [ "$tries" -le "$2" ] || return 1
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

# --- Processes, by /proc: who a process is, what it runs, and which ones work
# in a folder.

# stat_field PID N: sets $field to field N of /proc/PID/stat, counted after
# the command's name (1 is the state, 2 the parent, 4 the session, 20 the
# start time). Read by the shell alone: the sweeps and waits ask this of
# every process on the machine, and a process each would cost seconds.
stat_field() {
    { read -r field <"/proc/$1/stat"; } 2>/dev/null || return 1
    # shellcheck disable=SC2086 # the fields, split at their spaces
    set -- "$2" ${field##*) }
    [ "$#" -gt "$1" ] || return 1
    shift "$1"
    field=$1
}

# identity PID: "PID START", the start time telling a process from a later
# one given the same number.
identity() {
    stat_field "$1" 20 || return 1
    echo "$1 $field"
}

# alive "PID START": whether that very process still runs (a zombie, ended
# but not yet waited for by its parent, does not).
alive() {
    stat_field "${1%% *}" 1 && [ "$field" != Z ] && stat_field "${1%% *}" 20 && [ "${1%% *} $field" = "$1" ]
}

# command_of PID: its command line, shortened.
command_of() {
    tr '\0' ' ' 2>/dev/null <"/proc/$1/cmdline" | cut -c1-100 | sed 's/ $//'
}

# processes_in FOLDER: "PID COMMAND" for every process that works in FOLDER
# (its folder, command line or Wine prefix lies in it), but for those of the
# caller's own session: the caller looks for what it started in sessions of
# their own (setsid), and for what escaped them. Three looks over every
# process at once, not one per process.
processes_in() {
    stat_field $$ 4 || return 1
    processes_own_session=$field
    {
        find /proc/[0-9]*/cwd -maxdepth 0 -printf '%p %l\n' 2>/dev/null |
            while IFS= read -r line; do
                case "${line#* }/" in
                "$1"/*) echo "$line" ;;
                esac
            done
        grep -lszF -- "$1/" /proc/[0-9]*/cmdline
        grep -lszF -- "WINEPREFIX=$1/" /proc/[0-9]*/environ
    } | while IFS= read -r line; do
        pid=${line#/proc/}
        echo "${pid%%/*}"
    done | sort -nu | while read -r pid; do
        if stat_field "$pid" 4 && [ "$field" != "$processes_own_session" ]; then
            echo "$pid $(command_of "$pid")"
        fi
    done
}

# --- Whole numbers: the numbers ./dev's commands take, from their words or
# their environment.

# whole_number TEXT LOW HIGH: whether TEXT is a whole number from LOW to
# HIGH, in digits alone, without a leading zero ("08", " 5", "+5", "5s" and
# "1e3" are not).
whole_number() {
    case "$1" in
    '' | *[!0-9]* | 0?*) return 1 ;;
    esac
    [ "${#1}" -le 9 ] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]
}

# --- Windows names of Unix paths, as Wine gives them.

# windows_path PATH: the Windows name Wine gives a Unix path (drive Z: is /).
windows_path() {
    # shellcheck disable=SC1003 # a backslash, not an escape
    printf 'Z:%s\n' "$1" | tr / '\\'
}

# --- The built files' names: the programs, the plug-in, a build tree's
# folders.

# The programs' file names, by their CMake targets (read by the sourcing
# scripts).
# shellcheck disable=SC2034
HOST_EXE=host.exe
# shellcheck disable=SC2034
PLAYER_EXE=player.exe
# shellcheck disable=SC2034
SELFTEST_EXE=selftest.exe

# plugin_dll_in FOLDER: the plug-in's file name, as the project in FOLDER
# sets it, once: set(PLUGIN_NAME ...) in its plugin/CMakeLists.txt. (Its
# letters spelt out: a range such as a-z follows the locale, and in some it
# skips a letter.)
plugin_dll_in() {
    plugin_name=$(sed -n 's/^set(PLUGIN_NAME \([ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-]*\))$/\1/p' \
        "$1/plugin/CMakeLists.txt" 2>/dev/null)
    [ -n "$plugin_name" ] || die "no set(PLUGIN_NAME ...) in $1/plugin/CMakeLists.txt"
    echo "$plugin_name.dll"
}

# tree_files PRESET: $tree_bin, the programs' folder, and $tree_wine, the
# Wine wrapper, of a build tree (relative to the project folder).
tree_files() {
    # shellcheck disable=SC2034 # read by the sourcing scripts
    tree_bin=build/$1/bin
    # shellcheck disable=SC2034
    tree_wine=build/$1/wine/wine
}

# --- Building a preset, quietly: the tools' output is shown only when they
# fail.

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
    # A preset's compilers go through ccache, with the one cache of the
    # outermost ./dev and the copies it starts in its build/
    # ($DEV_COMPILER_CACHE, FOLDER/build/compiler-cache). Paths under FOLDER
    # are hashed relative to the build tree, so that a copy's build of the
    # same sources is a hit; what a hit gives is the compiler's own output,
    # byte for byte. Not for the release, whose check builds it twice to show
    # that the compiler gives the same bytes. Where CMakeLists.txt sets a
    # launcher of its own (a folder whose name Ninja's dependency files cannot
    # hold), ccache runs below it. ccache reads a $ in its settings as a
    # variable's value: below a FOLDER that holds one, every build compiles.
    compiler_cache=$(command -v ccache)
    cache_folder=${DEV_COMPILER_CACHE:-}
    case "$cache_folder" in
    *'$'*) cache_folder="" ;;
    esac
    if [ "$1" != release ] && [ -n "$cache_folder" ] && [ -n "$compiler_cache" ]; then
        launcher="/usr/bin/env;CCACHE_DIR=$cache_folder;CCACHE_BASEDIR=${cache_folder%/build/compiler-cache}"
        launcher="$launcher;CCACHE_NOHASHDIR=1;CCACHE_MAXSIZE=2G;$compiler_cache"
        set -- "$1" "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
    fi
    if ! cmake --preset "$@" >"build/configure-$1.log" 2>&1; then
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
    if ! in_build_pool cmake --build --preset "$build_preset" --parallel "$(nproc)" "$@" >"$build_log" 2>&1; then
        cat "$build_log" >&2
        echo "dev: building $build_preset failed" >&2
        return 1
    fi
}

# in_build_pool COMMAND...: runs a build in one of the pool's two places,
# once one is free, and returns its status. Every build of one ./dev, and of
# the ./dev runs it starts in copies of the project, takes its turn in one
# pool ($DEV_BUILD_POOL, a lock file set by the outermost ./dev, and the
# same name with .2) and builds at the machine's full width: two builds
# side by side keep the cores busy while one of them links or waits on its
# last files, and no more than twice as many compilers as cores run. (More
# builds side by side, each as wide as the machine, ran the compilers out of
# memory.) A build runs at niceness 10 at least: compilers wait on no clock,
# and the Wine programs beside them do (a player that must answer within 3 s).
in_build_pool() {
    pool=${DEV_BUILD_POOL:-build/build-pool.lock}
    pool_niceness=$(nice)
    [ "$pool_niceness" -ge 10 ] || set -- nice -n $((10 - pool_niceness)) "$@"
    while :; do
        for place in "$pool" "$pool.2"; do
            # 75, flock's word for "not free within the wait", is no status
            # that cmake --build gives.
            pool_status=0
            flock -w 0.2 -E 75 "$place" "$@" || pool_status=$?
            [ "$pool_status" -eq 75 ] || return "$pool_status"
        done
    done
}

# start_wine_beside_build PRESET [OPTION...]: starts a Win32 tree's Wine
# sessions (its wrapper's start, with the options) in the background, so
# that they come up while the tree builds (on a new tree, the prefix boots
# beside the compilers); sets $starting to that process, for the caller to
# wait for once built, or to nothing when the tree has no wrapper. They are
# stopped when the script exits. The tree is configured first unless its
# wrapper is newer than what it is made from: a configure step rewrites a
# changed wrapper in place, which a running one must not meet.
start_wine_beside_build() {
    beside_wine=build/$1/wine/wine
    starting=""
    # shellcheck disable=SC3013 # -nt: dash and bash both have it
    if [ ! "$beside_wine" -nt cmake/wine.in ] || [ ! "$beside_wine" -nt cmake/wine.cmake ]; then
        configure "$1" || return 1
        [ ! -x "$beside_wine" ] || touch "$beside_wine"
    fi
    [ -x "$beside_wine" ] || return 0
    shift
    at_exit "\"$beside_wine\" stop"
    "$beside_wine" start "$@" &
    # shellcheck disable=SC2034 # the caller's to wait for
    starting=$!
}

# --- The stand-in player: starting it, and the lines of its log.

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
# Scripts look at it only through log_has and wait_for_log (above),
# which match a line by its leading words, whole words: log_has "$log"
# 'key up V' matches "key up V wParam=0x56 lParam=0x00000000" and not
# "key up Volume...".

# start_player WINE PLAYER_EXE LOG [ARGUMENT...]: starts the stand-in player
# in the running Wine session, standard input from $player_input (or
# /dev/null), and waits up to 20 s for its "ready" (LOG is its own: what
# was in it is gone). Sets $player, its process, which ends with the
# script. Fails, with a word, if it never got ready.
start_player() {
    start_wine=$1
    start_exe=$2
    start_log=$3
    shift 3
    # A log left by an earlier player says "ready" before this one has made
    # its windows: under load the host then looked for them too soon.
    rm -f "$start_log"
    "$start_wine" run "$start_exe" --log "$start_log" "$@" <"${player_input:-/dev/null}" >/dev/null 2>&1 &
    player=$!
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'kill "$player"'
    if ! wait_for_log "$start_log" ready 200 "$player"; then
        echo "the stand-in player did not start within 20 s ($start_exe)" >&2
        return 1
    fi
}
