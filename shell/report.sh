# shellcheck shell=sh
# Reporting: a test's checks (ok, fail, finish) and ./dev's stop (die).
# Sourced, never run; needs no other part.

# shellcheck disable=SC2034 # read by the sourcing scripts
failures=0

# Lines are printed with printf: sh's echo would read a Windows path's
# backslashes (Z:\tmp) as escapes.
ok() {
    printf 'ok    %s\n' "$1"
}

# fail TEXT [FILE]: a failed check, with the end of FILE (a program's output)
# below it: $fail_lines lines (8).
fail() {
    printf 'FAIL  %s\n' "$1"
    if [ -n "${2:-}" ]; then
        tail -n "${fail_lines:-8}" "$2" | sed 's/^/      | /'
    fi
    failures=$((failures + 1))
}

# The script's status: 0 when no check failed.
finish() {
    [ "$failures" -eq 0 ]
}

# die TEXT: dev's one way to stop on an error.
die() {
    printf 'dev: %s\n' "$*" >&2
    exit 1
}
