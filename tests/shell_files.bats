#!/usr/bin/env bats
# Every shell file of the project passes shellcheck: each *.sh, *.bats and
# *.bash, and each file whose first line runs sh or bash. A planted file
# with an unquoted expansion must fail first, or a green here would mean
# nothing. A verdict on the same bytes is the same: once a set of files has
# passed, its key (the version, every file's name and bytes) is kept in
# BUILD_TREE/shellcheck-passed, and the same set is not checked again; a
# change to any file checks them all.
#   PROJECT= BUILD_TREE= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/bats/helper.bash"

@test "shellcheck fails a file with an unquoted expansion" {
    # shellcheck disable=SC2016 # the planted line, as written
    printf '#!/bin/sh\nrm -rf $1/build\n' >"$BATS_TEST_TMPDIR/planted.sh"
    run shellcheck --norc "$BATS_TEST_TMPDIR/planted.sh"
    assert_failure
}

@test "shellcheck passes every shell file of the project" {
    local files=$BATS_TEST_TMPDIR/files passed=$BUILD_TREE/shellcheck-passed key
    cd "$PROJECT"
    find . \( -path ./build -o -path ./.git -o -path ./dist \) -prune -o -type f -print | LC_ALL=C sort |
        while IFS= read -r file; do
            case "$file" in
            *.sh | *.bats | *.bash) echo "$file" ;;
            *) if head -n 1 "$file" 2>/dev/null | grep -q '^#!.*[/ ]\(ba\)\{0,1\}sh\( \|$\)'; then echo "$file"; fi ;;
            esac
        done >"$files"
    key=$({
        shellcheck --version
        tr '\n' '\0' <"$files" | xargs -0 sha256sum
    } | sha256sum | cut -d' ' -f1)
    if [ "$(cat "$passed" 2>/dev/null)" = "$key" ]; then
        echo "# the same bytes passed before: $passed" >&3
        return 0
    fi
    rm -f "$passed"
    # --norc: no rc file of the caller's (~/.shellcheckrc) changes what is
    # checked.
    run bash -c 'tr "\n" "\0" <"$1" | xargs -0 -n 6 -P 4 shellcheck --norc -x' sh "$files"
    assert_success
    echo "$key" >"$passed"
}
