#!/bin/sh
# The checks of ./dev itself, each a CTest test of tests/dev/CMakeLists.txt,
# which ./dev test runs: each in one copy of the project, made in a folder
# whose path holds spaces, letters beyond ASCII, a leading -, $(...) and a [
# (with --every-character a backtick and a quote too), committed there as it
# stands here (changes and new files included).
#   run.sh [--keep FOLDER] [--from-template] [--every-character] PROJECT_FOLDER CHECK...
# CHECK is NAME or NAME:ARGUMENT, for bats tests/dev/NAME.bats with COPY in
# its environment, ARGUMENT its --filter (the cases whose names it matches:
# release_names:^names: runs a part of them). A check that fails is a FAIL
# line, whatever it printed, and so is a run that ran part of the folder's
# name; run.sh then exits 1. With --keep, the copy is
# made in FOLDER and kept: the next run brings it up to the tree's state
# again and its build trees and Wine prefix are built on, not made anew;
# without, it is made in a new temporary folder and removed. With
# --from-template, a new Wine prefix of the copy is copied from the project's
# booted one (build/wine-template) rather than booted.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=shell/library.sh
. "$here/../../shell/library.sh"
usage() {
    echo "usage: run.sh [--keep FOLDER] [--from-template] [--every-character] PROJECT_FOLDER CHECK..." >&2
    exit 2
}
keep=""
if [ "${1:-}" = --keep ]; then
    [ $# -ge 2 ] || usage
    keep=$2
    shift 2
fi
from_template=""
if [ "${1:-}" = --from-template ]; then
    from_template=yes
    shift
fi
every_character=""
if [ "${1:-}" = --every-character ]; then
    every_character=yes
    shift
fi
[ $# -ge 2 ] || usage
source=$(cd "$1" && pwd) || usage
shift
if [ -n "$from_template" ]; then
    WINE_TEMPLATE=$source/build/wine-template
    export WINE_TEMPLATE
fi
# Every check named exists, before a copy is made.
for check in "$@"; do
    case "${check%%:*}" in
    '' | *[!a-z_]*) echo "run.sh: no check named \"$check\"" >&2; exit 2 ;;
    esac
    [ -f "$here/${check%%:*}.bats" ] ||
        { echo "run.sh: no check named \"$check\" (no $here/${check%%:*}.bats)" >&2; exit 2; }
done
make_work
if [ -n "$keep" ]; then
    mkdir -p "$keep"
    base=$(cd "$keep" && pwd)
else
    base=$work
fi
# Characters that a shell would read as code or as a pattern: none of it may
# ever run (a MARK or TICK file would show it did). With --every-character,
# every one a tool of the build can take; otherwise all but a backtick and a
# quote, at which Ninja cuts the paths of a compiler's dependency file, so
# that each build there is a build from nothing.
if [ -n "$every_character" ]; then
    name="-Загрузки \$(touch MARK) \`touch TICK\` 'q' [x] \$HOME 下载"
else
    name="-Загрузки \$(touch MARK) [x] \$HOME 下载"
fi
copy="$base/$name/rb"
# A kept folder holds this copy alone (not one under a name used before).
# (Compared as a string: the name holds [ ], which find's -name reads as a
# pattern.)
if [ -n "$keep" ]; then
    for entry in "$base"/* "$base"/.[!.]*; do
        [ -e "$entry" ] && [ "$entry" != "$base/$name" ] && rm -rf "$entry"
    done
fi
if [ -d "$copy/.git" ]; then
    # The kept copy, back to the source's commit: everything but its build
    # trees as if cloned now.
    (cd "$copy" && git fetch -q "$source" HEAD && git reset -q --hard FETCH_HEAD && git clean -qfdx -e /build/ &&
        rm -rf dist) || { echo "FAIL  cannot bring the copy $copy up to date"; exit 1; }
else
    rm -rf "$copy"
    mkdir -p "$copy"
    git clone -q "$source" "$copy" || { echo "FAIL  cannot clone $source"; exit 1; }
fi
(cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion --) |
    (cd "$copy" && tar -xf -)
(cd "$source" && git ls-files -z --deleted) | (cd "$copy" && xargs -0 -r rm -f --)
(cd "$copy" && git add -A && git -c user.name=dev -c user.email=dev@localhost commit -q -m "the tree under test" >/dev/null 2>&1)
# Nothing of the copy outlives the checks, whatever they left.
# shellcheck disable=SC2016 # expanded at exit
at_exit '[ ! -x "$copy/build/win32/wine/wine" ] || "$copy/build/win32/wine/wine" stop --force'
echo "dev checks in $copy"

failed=0
for check in "$@"; do
    echo "-- $check"
    case "$check" in
    *:*) argument=${check#*:} ;;
    *) argument="" ;;
    esac
    check_status=0
    COPY=$copy bats ${argument:+--filter "$argument"} "$here/${check%%:*}.bats" || check_status=$?
    if [ "$check_status" -ne 0 ]; then
        echo "FAIL  $check: status $check_status"
        failed=$((failed + 1))
    fi
done
ran=$(find "$base" \( -name MARK -o -name TICK \) -print 2>/dev/null)
if [ -n "$ran" ]; then
    echo "FAIL  part of the folder's name was run as a command: $ran"
    failed=$((failed + 1))
fi
[ "$failed" -eq 0 ]
