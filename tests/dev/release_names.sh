#!/bin/sh
# A release is what its name says: a changed tree (a tracked file changed, a
# new file, a change git is told to overlook) is refused, or with --dirty
# named so; a clean tree gives the commit's zip, whatever flags were put in a
# build tree's cache. The last line names a zip that exists, with its SHA-256.
#   release_names.sh COPY   (a copy of the project, committed clean)
set -u
# shellcheck source=shell/common.sh
. "$(dirname "$0")/../../shell/common.sh"
here=$(cd "$(dirname "$0")" && pwd)
copy=$1
make_work

# The checks run in the copy (check_command runs its command where it is).
cd "$copy" || exit 1

# release NAME EXPECTED_STATUS EXPECTED_TEXT OPTION...: ./dev release, bounded.
release() {
    release_name=$1 release_expected=$2 release_text=$3
    shift 3
    check_command "$release_name" "$release_expected" "$release_text" 300 ./dev release "$@"
}

# zip_named NAME FILE: the last line is "dist/FILE SHA-256" of a zip that
# exists, whose README names the version as the zip does.
zip_named() {
    last=$(tail -n 1 "$work/out")
    zip="$copy/${last%% *}"
    if [ "${last%% *}" != "dist/$2" ]; then
        fail "$1: the last line names \"${last%% *}\", not dist/$2" "$work/out"
    elif [ ! -f "$zip" ]; then
        fail "$1: $zip does not exist"
    elif [ "${last#* }" != "$(sha256sum "$zip" | cut -d' ' -f1)" ]; then
        fail "$1: the SHA-256 on the last line is not the zip's"
    else
        version=${2#remotebridge-}
        version=${version%-win32.zip}
        if unzip -p "$zip" README.txt | grep -q "^Version $version"; then
            ok "$1: $last, its README says Version $version"
        else
            fail "$1: the zip's README does not say Version $version"
        fi
    fi
}

rm -rf "$copy/dist"
echo "# a change" >>"$copy/README.md"
release "a tracked file changed" 1 "the work tree differs from commit"
[ ! -e "$copy/dist" ] || fail "... yet something was written to dist/: $(ls "$copy/dist")"
(cd "$copy" && git checkout -q README.md)
# A change git is told to overlook is a change all the same.
for mark in assume-unchanged skip-worktree; do
    (cd "$copy" && git update-index "--$mark" release/README.txt && echo "# a change" >>release/README.txt)
    release "release/README.txt changed and marked $mark" 1 "release/README.txt (marked unchanged for git)"
    (cd "$copy" && git update-index "--no-$mark" release/README.txt && git checkout -q release/README.txt)
done
[ ! -e "$copy/dist" ] || fail "... yet something was written to dist/: $(ls "$copy/dist")"
echo "new" >"$copy/notes.txt"
release "a new file not ignored" 1 "?? notes.txt"
release "the same with --dirty" 0 "named -dirty" --dirty &&
    zip_named "... its zip" remotebridge-1.0.0-dirty-win32.zip
rm -f "$copy/notes.txt"
release "a clean tree" 0 "times from commit" && zip_named "... its zip" remotebridge-1.0.0-win32.zip
grep -q "differs" "$work/out" && fail "... yet it says the tree differs" "$work/out"
# What that zip holds, by the release checker, which is shown refusing copies
# with a fault each; and the comparison of two zips.
sh "$here/release_contents.sh" "$copy/dist/remotebridge-1.0.0-win32.zip" 1.0.0 \
    "$(cd "$copy" && git log -1 --format=%ct)" "$copy" || failures=$((failures + 1))
clean=$(tail -n 1 "$work/out")

# Flags put by hand in the caches of this folder's release tree and of the
# release's own change nothing: the zip is the commit's, byte for byte.
(cd "$copy" && cmake --preset release -DCMAKE_CXX_FLAGS=-DHOSTILE_FLAG -DCMAKE_CXX_FLAGS_RELEASE=-O0 &&
    cmake -S build/release-source -B build/release-source/build/release -DCMAKE_CXX_FLAGS=-DHOSTILE_FLAG \
        -DCMAKE_CXX_FLAGS_RELEASE=-O0) >"$work/cache" 2>&1 || fail "flags could not be put in the caches" "$work/cache"
if release "flags put in the caches by hand" 0 "times from commit"; then
    [ "$(tail -n 1 "$work/out")" = "$clean" ] || fail "... the zip is not the commit's: $(tail -n 1 "$work/out"), not $clean"
fi

finish
