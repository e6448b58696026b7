#!/bin/sh
# The checks of ./dev itself, run by ./dev test: each in one copy of the
# project, made in a folder whose path holds spaces, letters beyond ASCII, a
# leading -, quotes, $(...), a backtick and a [,
# committed there as it stands here (changes and new files included).
#   run.sh [--keep FOLDER] [PROJECT_FOLDER [CHECK...]]
# CHECK is any_folder, interrupts, lock, release_names (all four when none is
# given), or interrupts:SHARD/SHARDS for a shard of the interrupts. With
# --keep, the copy is made in FOLDER and kept: the next run brings it up to
# the tree's state again and its build trees and Wine prefix are built on, not
# made anew; without, it is made in a new temporary folder and removed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=shell/common.sh
. "$here/../../shell/common.sh"
keep=""
if [ "${1:-}" = --keep ]; then
    keep=$2
    shift 2
fi
source=$(cd "${1:-$here/../..}" && pwd)
[ $# -eq 0 ] || shift
[ $# -gt 0 ] || set -- any_folder interrupts lock release_names
make_work
if [ -n "$keep" ]; then
    mkdir -p "$keep"
    base=$(cd "$keep" && pwd)
else
    base=$work
fi
# Every character a tool of the build can take, that a shell would read as
# code or as a pattern: none of it may ever run (a MARK or TICK file would
# show it did).
copy="$base/-Загрузки \$(touch MARK) \`touch TICK\` 'q' [x] \$HOME 下载/rb"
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

for check in "$@"; do
    echo "-- $check"
    case "$check" in
    any_folder) sh "$here/any_folder.sh" "$copy" || failures=$((failures + 1)) ;;
    release_names) sh "$here/release_names.sh" "$copy" || failures=$((failures + 1)) ;;
    lock) sh "$here/lock.sh" "$copy" || failures=$((failures + 1)) ;;
    interrupts) sh "$here/interrupts.sh" "$copy" || failures=$((failures + 1)) ;;
    interrupts:[0-9]*/[1-9]*)
        sh "$here/interrupts.sh" "$copy" "${check#interrupts:}" || failures=$((failures + 1)) ;;
    *) fail "no check named $check" ;;
    esac
done
ran=$(find "$base" \( -name MARK -o -name TICK \) -print 2>/dev/null)
[ -z "$ran" ] || fail "part of the folder's name was run as a command: $ran"
finish
