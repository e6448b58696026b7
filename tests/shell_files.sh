#!/bin/sh
# Every shell file of the project passes shellcheck: each *.sh, *.bats and
# *.bash, and each
# file whose first line runs sh or bash. A planted file with an unquoted
# expansion must fail first, or a green here would mean nothing.
# A verdict on the same bytes is the same: once a set of files
# has passed, its key (the version, every file's name and bytes) is kept in
# BUILD_TREE/shellcheck-passed, and the same set is not checked again; a
# change to any file checks them all.
#   shell_files.sh PROJECT_FOLDER BUILD_TREE
set -u
passed=$2/shellcheck-passed
cd "$1" || exit 1
# shellcheck source=shell/library.sh
. shell/library.sh
make_work

# shellcheck disable=SC2016 # the planted line, as written
printf '#!/bin/sh\nrm -rf $1/build\n' >"$work/planted.sh"
if shellcheck --norc "$work/planted.sh" >"$work/out" 2>&1; then
    fail "shellcheck passed a file with an unquoted expansion" "$work/out"
else
    ok "shellcheck fails a file with an unquoted expansion"
fi

find . \( -path ./build -o -path ./.git -o -path ./dist \) -prune -o -type f -print | LC_ALL=C sort |
    while IFS= read -r file; do
        case "$file" in
        *.sh | *.bats | *.bash) echo "$file" ;;
        *) head -n 1 "$file" 2>/dev/null | grep -q '^#!.*[/ ]\(ba\)\{0,1\}sh\( \|$\)' && echo "$file" ;;
        esac
    done >"$work/files"
count=$(grep -c . "$work/files")
key=$({
    shellcheck --version
    tr '\n' '\0' <"$work/files" | xargs -0 sha256sum
} | sha256sum | cut -d' ' -f1)
if [ "$(cat "$passed" 2>/dev/null)" = "$key" ]; then
    ok "shellcheck passes all $count shell files (the same bytes passed before: $passed)"
# --norc: no rc file of the caller's (~/.shellcheckrc) changes what is checked.
elif tr '\n' '\0' <"$work/files" | xargs -0 -n 6 -P 4 shellcheck --norc -x >"$work/out" 2>&1; then
    echo "$key" >"$passed"
    ok "shellcheck passes all $count shell files"
else
    rm -f "$passed"
    fail_lines=40 fail "shellcheck finds faults in the project's shell files" "$work/out"
fi
finish
