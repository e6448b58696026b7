# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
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
# git status does not look at a file marked assume-unchanged or
# skip-worktree (tagged by a small letter, or S): each is compared with the
# commit by its content.
hidden=$(git ls-files -v -z | tr '\0' '\n' | sed -n 's/^[abcdefghijklmnopqrstuvwxyzS] //p' | while IFS= read -r file; do
    if [ ! -e "$file" ] || [ "$(git hash-object -- "$file")" != "$(git rev-parse "HEAD:$file" 2>/dev/null)" ]; then
        echo " H $file (marked unchanged for git)"
    fi
done)
changes=$(printf '%s\n%s' "$changes" "$hidden" | sed '/^$/d')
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

# The release builds in a clone of its own, brought to the commit each time
# (and, with --dirty, given the work tree's files): a file git is told to
# overlook, or a build tree of this folder configured by hand, cannot reach
# it. Its build tree is configured anew from the commit's presets every time
# (its cache removed): a flag put in the cache by hand is gone. What it built
# before is built on.
source_tree=build/release-source

# The work tree's files as git would commit them (tracked or new, not
# ignored, and there), one NUL-ended name each, sorted.
work_tree_files() {
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
        if [ -e "$file" ] || [ -L "$file" ]; then
            printf '%s\0' "$file"
        fi
    done | sort -zu
}

# Gives the clone the work tree's contents, not its file times: a file
# changed yet older than what the clone built would not be built again. Each
# file that differs is written anew, at this time; each of the commit's that
# the work tree lacks is removed.
copy_work_tree() {
    mapfile -d '' differing < <(work_tree_files | while IFS= read -r -d '' file; do
        cmp -s -- "$file" "$source_tree/$file" || printf '%s\0' "$file"
    done)
    if [ "${#differing[@]}" -gt 0 ]; then
        tar -cf - --no-recursion -- "${differing[@]}" | (cd "$source_tree" && tar -xmf -) || return 1
    fi
    comm -z -23 <(git ls-tree -r -z --name-only HEAD | sort -zu) <(work_tree_files) |
        (cd "$source_tree" && xargs -0 -r rm -f --)
}
if [ ! -d "$source_tree/.git" ]; then
    rm -rf "$source_tree"
    git clone -q --no-checkout . "$source_tree" || die "release: cannot clone this folder into $source_tree"
fi
git -C "$source_tree" fetch -q "$PWD" HEAD || die "release: cannot fetch commit $commit into $source_tree"
(cd "$source_tree" && git reset -q --hard FETCH_HEAD && git clean -qfdx -e /build/) ||
    die "release: cannot bring $source_tree to commit $commit"
if [ -n "$suffix" ]; then
    copy_work_tree || die "release: cannot copy the work tree into $source_tree"
fi
(cd "$source_tree" && rm -f build/release/CMakeCache.txt && build release remotebridge host player selftest) || exit
tree=$source_tree/build/release
version=$(sed -n 's/^#define REMOTEBRIDGE_VERSION_TEXT "\(.*\)"$/\1/p' "$tree/generated/remotebridge_version.h")
[ -n "$version" ] || die "release: no version in $tree/generated/remotebridge_version.h"
stage=build/release-stage
rm -rf "$stage"
mkdir -p "$stage" dist
for file in $release_programs; do
    cp "$tree/bin/$file" "$stage/"
done
# CRLF line ends, for Notepad.
sed "s/@VERSION@/$version$suffix/; s/\$/\r/" "$source_tree/release/README.txt" >"$stage/README.txt"
# shellcheck disable=SC2086 # one word a file
(cd "$stage" && sha256sum README.txt $release_programs >SHA256SUMS)
# Whatever umask, clock and time zone this runs with, the zip records the
# same modes and the commit's time, in the same order.
chmod 0644 "$stage"/*
touch -d "@$epoch" "$stage"/*
zip="dist/remotebridge-$version$suffix-win32.zip"
# Written under another name and renamed once whole: an interrupted release
# leaves the previous zip as it was.
# By its full path: with build/ a symlink, ../.. from the stage is elsewhere.
partial="$PWD/$zip.partial"
rm -f "$partial"
at_exit 'rm -f "$partial"'
# shellcheck disable=SC2086 # one word a file
(cd "$stage" && TZ=UTC LC_ALL=C zip -X -D -q -9 "$partial" $release_files)
mv -f "$partial" "$zip"
echo "dev: release $version$suffix built by mingw-w64 gcc, times from commit $commit ($epoch)"
echo "$zip $(sha256sum "$zip" | cut -d' ' -f1)"
