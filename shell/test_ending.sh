# shellcheck shell=bash disable=SC2154,SC2016 # sourced by commands/test.sh
# How ./dev test ends all it started, however it ends (its last test, an
# interrupt, a part over its time): the parts and every process below them,
# whatever carries the run's mark, its Wine sessions and its temporary
# folder.

# Whatever ends the run, nothing it put in TMPDIR outlives it: the run has a
# temporary folder of its own there, every process it starts has it as
# TMPDIR, and it is removed last (a test ended by KILL, or one that forgot,
# leaves its folders in it).
own_tmpdir() {
    run_tmpdir=$(mktemp -d) || die "test: cannot make a temporary folder in TMPDIR, ${TMPDIR:-/tmp}"
    at_exit 'rm -rf "$run_tmpdir"'
    TMPDIR=$run_tmpdir
    export TMPDIR
}

# Whatever ends the run, no Wine session of a test run outlives it: an
# interrupted ctest leaves its session's owner gone, and stop then ends it.
# Both trees' at once.
stop_sessions_at_exit() {
    at_exit 'for preset in win32 win32-clang; do
        [ ! -x "build/$preset/wine/wine" ] || "build/$preset/wine/wine" stop &
    done
    wait'
}

# Every process below the PIDs given, and each PID: one look over every
# process (a ps for each one took seconds on a busy machine, where the
# run's end has 3 s).
process_tree() { # pid...
    ps -e -o pid= -o ppid= | awk -v roots=" $* " '
        { parent[$1] = $2 }
        END {
            for (pid in parent)
                for (up = pid; up > 1; up = parent[up])
                    if (index(roots, " " up " ")) { print pid; break }
        }'
}

# The process groups of the processes given but this shell's own: each
# part's timeout made one, and so may what it runs (a test's own timeout); a
# process of one whose parent has ended is no longer anyone's child.
groups_of() { # pid...
    [ $# -gt 0 ] || return 0
    own=$(ps -o pgid= -p $$ | tr -d ' ')
    ps -o pgid= -p "$(printf '%s,' "$@")" 2>/dev/null | tr -d ' ' | sort -u | grep -vx "$own" || true
}

# Whether any process given (PID), or any process of a group given (-PGID),
# still runs: a zombie, ended but not yet waited for, does not (a group of
# zombies alone is taken as running: its processes' parents are ending too,
# and the wait is bounded). Asked of the kernel by the shell: a ps over
# every process, ten times a second, took a second each on a busy machine.
any_alive() { # pid|-pgid...
    for id in "$@"; do
        case "$id" in
        -*) ;;
        *) stat_field "$id" 1 && [ "$field" != Z ] && return 0 ;;
        esac
    done
    for id in "$@"; do
        case "$id" in
        -*) kill -0 -- "$id" 2>/dev/null && return 0 ;;
        esac
    done
    return 1
}

# Ends the parts still running, with everything they started, and waits for
# them: TERM to every process below them and to their process groups, so
# that each part ends its Wine sessions on its way out; after 1 s, KILL to
# what has not ended (a test's child that traps TERM, say, or a ./dev of a
# check still ending its own): an interrupted run ends within 3 s, and the
# Wine sessions of its trees are stopped after.
parts_running=""
end_parts() {
    [ -n "$parts_running" ] || { end_marked; return 0; }
    # shellcheck disable=SC2046,SC2086 # one word a process
    set -- $(process_tree $parts_running)
    # shellcheck disable=SC2046 # one word a group
    set -- "$@" $(groups_of "$@" | sed 's/^/-/')
    kill -TERM -- "$@" 2>/dev/null || true
    tenths=0
    while any_alive "$@" && [ "$tenths" -lt 10 ]; do
        sleep 0.1
        tenths=$((tenths + 1))
    done
    kill -KILL -- "$@" 2>/dev/null || true
    end_marked
    # shellcheck disable=SC2086 # one word a process
    wait $parts_running 2>/dev/null || true
    parts_running=""
}

# Every process a part starts carries this run's mark in its environment,
# however it was started (in a group or session of its own, or left an
# orphan by a parent that ended), so that the run's end finds each one. A
# ./dev test run inside a test adds its own mark to the list.
run_mark=$$.$(date +%s%N)
DEV_TEST_RUNS="${DEV_TEST_RUNS:+$DEV_TEST_RUNS }$run_mark"
export DEV_TEST_RUNS

# The processes that carry this run's mark. (The list is made before grep
# starts, so grep is not in it; this shell and its subshells, forked before
# the mark was set, carry none in the environment they were started with.)
marked() {
    marked_files=$(grep -lszE "^DEV_TEST_RUNS=(.* )?${run_mark%%.*}[.]${run_mark#*.}( .*)?\$" /proc/[0-9]*/environ)
    for file in $marked_files; do
        file=${file#/proc/}
        echo "${file%/environ}"
    done
}

# KILL to every marked process, again until none is left (up to 5 s): one
# may start another while it is being ended.
end_marked() {
    tenths=0
    while left=$(marked) && [ -n "$left" ] && [ "$tenths" -lt 50 ]; do
        # shellcheck disable=SC2086 # one word a process
        kill -KILL $left 2>/dev/null || true
        sleep 0.1
        tenths=$((tenths + 1))
    done
}
