#!/bin/sh
# The checks of ./dev itself, run by ./dev test: each in one copy of the
# project, made in a folder whose path holds spaces and letters beyond ASCII,
# committed there as it stands here (changes and new files included).
#   run.sh [PROJECT_FOLDER [CHECK...]]   (the checks: any_folder interrupts lock
#                                         release_names, the default all)
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=shell/common.sh
. "$here/../../shell/common.sh"
source=$(cd "${1:-$here/../..}" && pwd)
make_work
copy="$work/Загрузки 下载/rb"
mkdir -p "$copy"
git clone -q "$source" "$copy" || { echo "FAIL  cannot clone $source"; exit 1; }
(cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion --) |
    (cd "$copy" && tar -xf -)
(cd "$source" && git ls-files -z --deleted) | (cd "$copy" && xargs -0 -r rm -f --)
(cd "$copy" && git add -A && git -c user.name=dev -c user.email=dev@localhost commit -q -m "the tree under test" >/dev/null 2>&1)
# Nothing of the copy outlives the checks, whatever they left.
# shellcheck disable=SC2016 # expanded at exit
at_exit '[ ! -x "$copy/build/win32/wine/wine" ] || "$copy/build/win32/wine/wine" stop --force'
echo "dev checks in $copy"

if [ $# -ge 2 ]; then
    shift
else
    set -- any_folder interrupts lock release_names
fi
for check in "$@"; do
    echo "-- $check"
    sh "$here/$check.sh" "$copy" || failures=$((failures + 1))
done
finish
