#!/bin/sh
# Every shell file of the project passes shellcheck: each *.sh, and each
# file whose first line runs sh or bash. A planted file with an unquoted
# expansion must fail first, or a green here would mean nothing.
#   shell_files.sh PROJECT_FOLDER
set -u
cd "$1" || exit 1
# shellcheck source=shell/library.sh
. shell/library.sh
make_work

# shellcheck disable=SC2016 # the planted line, as written
printf '#!/bin/sh\nrm -rf $1/build\n' >"$work/planted.sh"
if shellcheck "$work/planted.sh" >"$work/out" 2>&1; then
    fail "shellcheck passed a file with an unquoted expansion" "$work/out"
else
    ok "shellcheck fails a file with an unquoted expansion"
fi

find . \( -path ./build -o -path ./.git -o -path ./dist \) -prune -o -type f -print | LC_ALL=C sort |
    while IFS= read -r file; do
        case "$file" in
        *.sh) echo "$file" ;;
        *) head -n 1 "$file" 2>/dev/null | grep -q '^#!.*[/ ]\(ba\)\{0,1\}sh\( \|$\)' && echo "$file" ;;
        esac
    done >"$work/files"
count=$(grep -c . "$work/files")
if tr '\n' '\0' <"$work/files" | xargs -0 -n 6 -P 4 shellcheck -x >"$work/out" 2>&1; then
    ok "shellcheck passes all $count shell files"
else
    fail_lines=40 fail "shellcheck finds faults in the project's shell files" "$work/out"
fi
finish
