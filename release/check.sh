# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Two releases of this commit, from clones in two folders, built at two times
# with another umask, time zone and locale: the zips must be the same bytes.
# The zip must hold what release/contents.sh says, and its selftest.exe,
# unpacked, must refuse beside a player and pass alone. The zip checked is
# copied to dist/, its path and SHA-256 the last line. Sourced by
# commands/release.sh.

# shellcheck source=shell/report.sh
. shell/report.sh
# shellcheck source=shell/cleanup.sh
. shell/cleanup.sh
# shellcheck source=shell/waits.sh
. shell/waits.sh
# shellcheck source=shell/player.sh
. shell/player.sh
# shellcheck source=shell/built_files.sh
. shell/built_files.sh

# What the zip must hold, and the comparison of two zips.
# shellcheck source=release/contents.sh
. release/contents.sh

# The unpacked selftest.exe beside the unpacked player.exe: it must refuse.
selftest_beside_player() { # wine folder
    start_player "$1" "$2/$PLAYER_EXE" "$work/player.log" ||
        { echo "dev: release --check: FAILED: the unpacked $PLAYER_EXE did not start" >&2; return 1; }
    refusal=0
    output=$(cd "$2" && bounded 60 "dev: release --check: selftest beside a player" "$1" run "./$SELFTEST_EXE" 2>&1 </dev/null) ||
        refusal=$?
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    if [ "$refusal" -ne 2 ]; then
        echo "dev: release --check: FAILED: $SELFTEST_EXE beside a running player exited $refusal, not 2" >&2
        return 1
    fi
    echo "dev: release --check: $output"
    # The player's windows go a moment after its process. A part of no test
    # refuses as the whole suite would, and runs nothing when nothing is in
    # the way.
    tries=0
    while (cd "$2" && "$1" run "./$SELFTEST_EXE" --part=NoSuchTest 2>&1 </dev/null) | grep -q 'a player is running'; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || { echo "dev: release --check: FAILED: the player's windows stayed" >&2; return 1; }
        sleep 0.2
    done
}

[ -z "$(git status --porcelain --untracked-files=normal)" ] ||
    echo "dev: release --check: note: the work tree has changes; this checks commit $(git log -1 --format=%h) as committed" >&2
here=$(pwd)
make_work
one="$work/one/remotebridge"
# The second folder's path holds spaces and letters beyond ASCII.
two="$work/two/a longer/pfad mit Ümlaut/rb"
git clone -q "$here" "$one"
git clone -q "$here" "$two"
# One after the other, each at the machine's full width: the second builds
# later, so what either build's clock says must not reach the zip.
echo "dev: release --check: first build, in $one"
first_status=0
(cd "$one" && umask 022 && TZ=UTC LC_ALL=C ./dev release) >"$work/one.log" 2>&1 </dev/null || first_status=$?
echo "dev: release --check: second build, in $two, later, umask 077, another time zone and locale"
second_status=0
(cd "$two" && umask 077 && TZ=Asia/Kathmandu LC_ALL=C.UTF-8 LANG=C.UTF-8 ./dev release) >"$work/two.log" 2>&1 </dev/null ||
    second_status=$?
[ "$first_status" -eq 0 ] || { cat "$work/one.log" >&2; die "release --check: FAILED: the first build"; }
[ "$second_status" -eq 0 ] || { cat "$work/two.log" >&2; die "release --check: FAILED: the second build"; }
first=$(tail -n 1 "$work/one.log")
second=$(tail -n 1 "$work/two.log")
echo "    $first"
echo "    $second"
zip_one="$one/${first%% *}"
zip_two="$two/${second%% *}"
if ! same_zips "$zip_one" "$zip_two" >"$work/differ" 2>&1; then
    sed 's/^/dev: release --check: FAILED: /' "$work/differ" >&2
    exit 1
fi
echo "dev: release --check: the two zips are the same bytes"

unpacked="$work/unpacked"
mkdir "$unpacked"
unzip -q "$zip_one" -d "$unpacked"
version=${first%-win32.zip *}
version=${version#dist/remotebridge-}
if ! release_contents "$zip_one" "$version" "$(git log -1 --format=%ct)" "$one" >"$work/contents"; then
    sed 's/^/dev: release --check: FAILED: /' "$work/contents" >&2
    exit 1
fi
echo "dev: release --check: the zip holds just $release_promised; SHA256SUMS verifies; README.txt says Version $version in CR LF lines; every entry 0644 at the commit's time; no file holds the build folder's path"
wine="$one/build/release-source/build/release/wine/wine"
# Its prefix is copied from this tree's template (booted here if there is
# none yet), not booted in the clone.
# Registered first: an interrupt during the start leaves no session.
at_exit '"$wine" stop'
WINE_TEMPLATE=$here/build/wine-template "$wine" start
status=0
selftest_beside_player "$wine" "$unpacked" || status=1
if [ "$status" -eq 0 ]; then
    (cd "$unpacked" && bounded 300 "dev: release --check: selftest" "$wine" run "./$SELFTEST_EXE") </dev/null >"$work/selftest.log" 2>&1 ||
        status=1
    tail -n 1 "$work/selftest.log"
    # Only a whole run with no failure and no skip passes: under Wine the
    # front is never refused, so a skip here is a fault too. Its lines end in
    # CRLF: it is a Windows program.
    tail -n 1 "$work/selftest.log" | tr -d '\r' | grep -qE '^[1-9][0-9]* passed, 0 failed$' ||
        { echo "dev: release --check: FAILED: selftest did not end with a whole run's \"N passed, 0 failed\"" >&2; status=1; }
    [ "$status" -eq 0 ] || { grep -E 'FAILED|Failure' "$work/selftest.log" >&2 || true; }
fi
"$wine" stop
left=$(cd "$unpacked" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "$(echo "$release_promised" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')" ] ||
    { echo "dev: release --check: FAILED: selftest left files behind: $left" >&2; status=1; }
[ "$status" -eq 0 ] || die "release --check: FAILED"
# The zip checked, where it stays: the clones go with this run.
mkdir -p dist
zip=${first%% *}
at_exit 'rm -f "$zip.partial"'
cp "$zip_one" "$zip.partial"
mv -f "$zip.partial" "$zip"
echo "dev: release --check: passed"
echo "$zip $(sha256sum "$zip" | cut -d' ' -f1)"
