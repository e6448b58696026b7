# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev, after shell/common.sh
# Builds the release zip from this folder's commit, with every time in it
# taken from the commit, and prints its path and SHA-256 as the last line.
# Sourced by commands/release.sh; $release_dirty says whether a changed tree
# may be built, under a name that says so.

# The files of the release, in the order the zip holds them; SHA256SUMS
# covers the others.
release_programs="$HOST_EXE $PLAYER_EXE $PLUGIN_DLL $SELFTEST_EXE"
release_files="README.txt SHA256SUMS $release_programs"

epoch=$(git log -1 --format=%ct 2>/dev/null) ||
    die "release: a release is built from a git checkout: its name and times are its commit's"
commit=$(git log -1 --format=%h)
# Every change counts, untracked files too: what is built is what is shipped.
changes=$(git status --porcelain --untracked-files=normal)
suffix=""
if [ -n "$changes" ]; then
    if [ -z "$release_dirty" ]; then
        echo "dev: release: the work tree differs from commit $commit:" >&2
        printf '%s\n' "$changes" | head -n 10 | sed 's/^/    /' >&2
        die "release: commit the changes (or stash them), or build a zip named for what it is with ./dev release --dirty"
    fi
    suffix=-dirty
    echo "dev: release: note: the work tree differs from commit $commit: this zip is named -dirty" >&2
fi
export SOURCE_DATE_EPOCH="$epoch"
# A build tree of its own, brought up to date (the check builds from nothing).
build release remotebridge host player selftest
version=$(sed -n 's/^#define REMOTEBRIDGE_VERSION_TEXT "\(.*\)"$/\1/p' build/release/generated/remotebridge_version.h)
[ -n "$version" ] || die "release: no version in build/release/generated/remotebridge_version.h"
stage=build/release/stage
mkdir -p "$stage" dist
for file in $release_programs; do
    cp "build/release/bin/$file" "$stage/"
done
# CRLF line ends, for Notepad.
sed "s/@VERSION@/$version$suffix/; s/\$/\r/" release/README.txt >"$stage/README.txt"
# shellcheck disable=SC2086 # one word a file
(cd "$stage" && sha256sum README.txt $release_programs >SHA256SUMS)
# Whatever umask, clock and time zone this runs with, the zip records the
# same modes and the commit's time, in the same order.
chmod 0644 "$stage"/*
touch -d "@$epoch" "$stage"/*
zip="dist/remotebridge-$version$suffix-win32.zip"
# Written under another name and renamed once whole: an interrupted release
# leaves the previous zip as it was.
partial="$zip.partial"
rm -f "$partial"
at_exit 'rm -f "$partial"'
# shellcheck disable=SC2086 # one word a file
(cd "$stage" && TZ=UTC LC_ALL=C zip -X -D -q -9 "../../../$partial" $release_files)
mv -f "$partial" "$zip"
echo "dev: release $version$suffix built by mingw-w64 gcc, times from commit $commit ($epoch)"
echo "$zip $(sha256sum "$zip" | cut -d' ' -f1)"
