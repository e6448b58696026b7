# shellcheck shell=sh
# Cleaning up: actions run when the script ends, however it ends, and a
# temporary folder removed then. Sourced, never run; needs no other part.
# Sourced once, before the first at_exit: sourced again, it forgets the
# actions already given.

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
    # shellcheck disable=SC2034 # the sourcing script's folder
    work=$(mktemp -d)
    # shellcheck disable=SC2016 # expanded at exit
    at_exit 'rm -rf "$work"'
}
