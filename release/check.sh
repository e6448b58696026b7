# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Two releases of this commit, from clones in two folders, built at two times,
# the second in a hostile environment (another umask, time zone and locale,
# and compiler flags, a generator and a test filter that ./dev must clear):
# the zips must be the same bytes.
# The zip must hold what release/contents.sh says, and its selftest.exe,
# unpacked, must refuse beside a player and pass alone. The zip checked is
# copied to dist/, its path and SHA-256 the last line. Sourced by
# commands/release.sh.

# What the zip must hold, and the comparison of two zips.
# shellcheck source=release/contents.sh
. release/contents.sh

# The unpacked selftest.exe beside the unpacked player.exe: it must refuse.
selftest_beside_player() { # wine folder
    # The player reads "quit" from this pipe, held open for reading and
    # writing here, so that neither side waits for the other to open it.
    mkfifo "$work/player.in"
    exec 3<>"$work/player.in"
    # shellcheck disable=SC2034 # read by start_player
    player_input=$work/player.in
    start_player "$1" "$2/$PLAYER_EXE" "$work/player.log" ||
        { echo "dev: release --check: FAILED: the unpacked $PLAYER_EXE did not start" >&2; return 1; }
    refusal=0
    output=$(cd "$2" && bounded 60 "dev: release --check: selftest beside a player" "$1" run "./$SELFTEST_EXE" 2>&1 </dev/null) ||
        refusal=$?
    # Its windows are gone once it has logged "closed": then the whole run
    # meets no player.
    echo quit >&3
    closed=yes
    { wait_for_log "$work/player.log" closed 100 "$player" && wait_gone "$player" 100; } || closed=""
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    exec 3>&-
    if ! refused_beside_player "$refusal" >"$work/refusal"; then
        echo "dev: release --check: FAILED: $(cat "$work/refusal")" >&2
        return 1
    fi
    echo "dev: release --check: $output"
    [ -n "$closed" ] ||
        { echo "dev: release --check: FAILED: the unpacked $PLAYER_EXE did not close within 10 s of \"quit\"" >&2; return 1; }
}

# A Turkish locale (where [a-z] skips i), made here: a machine need not have
# it.
make_turkish_locale() { # folder
    mkdir -p "$1"
    localedef -i tr_TR -f UTF-8 "$1/tr_TR.UTF-8" >"$work/localedef.log" 2>&1 ||
        { cat "$work/localedef.log" >&2; die "release --check: cannot make a Turkish locale with localedef"; }
}

# What the second build's environment sets for ./dev to clear: each would
# change the programs' bytes, or the build, were it to reach it.
hostile_names="CFLAGS CMAKE_BUILD_TYPE CMAKE_GENERATOR CXXFLAGS GTEST_FILTER LDFLAGS"

# second_release FOLDER: ./dev release in FOLDER, in that environment.
second_release() { # folder
    (cd "$1" && umask 077 &&
        env TZ=Asia/Kathmandu LOCPATH="$work/locales" LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 \
            CFLAGS=-fno-inline CXXFLAGS=-fno-inline LDFLAGS=-Wl,--insert-timestamp \
            CMAKE_BUILD_TYPE=Debug CMAKE_GENERATOR="Unix Makefiles" GTEST_FILTER='-*' ./dev release)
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
(cd "$one" && umask 022 && TZ=UTC ./dev release) >"$work/one.log" 2>&1 </dev/null || first_status=$?
echo "dev: release --check: second build, in $two, later, umask 077, another time zone, a Turkish locale, and $hostile_names set"
make_turkish_locale "$work/locales"
second_status=0
second_release "$two" >"$work/two.log" 2>&1 </dev/null || second_status=$?
[ "$first_status" -eq 0 ] || { cat "$work/one.log" >&2; die "release --check: FAILED: the first build"; }
[ "$second_status" -eq 0 ] || { cat "$work/two.log" >&2; die "release --check: FAILED: the second build"; }
# The second build's environment was as hostile as said.
# shellcheck disable=SC2086 # one word a name
if ! { other_umask "$one/build/release-source/build/release/bin/$PLUGIN_DLL" \
    "$two/build/release-source/build/release/bin/$PLUGIN_DLL" && cleared_by_dev "$work/two.log" $hostile_names; } >"$work/hostile"; then
    sed 's/^/dev: release --check: FAILED: /' "$work/hostile" >&2
    exit 1
fi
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
    run_status=0
    (cd "$unpacked" && bounded 300 "dev: release --check: selftest" "$wine" run "./$SELFTEST_EXE") </dev/null >"$work/selftest.log" 2>&1 ||
        run_status=$?
    tail -n 1 "$work/selftest.log"
    if ! passed_whole_run "$run_status" "$work/selftest.log" >"$work/whole"; then
        echo "dev: release --check: FAILED: $(cat "$work/whole")" >&2
        grep -E 'FAILED|Failure' "$work/selftest.log" >&2 || true
        status=1
    fi
fi
"$wine" stop
if ! left_as_unpacked "$unpacked" >"$work/left"; then
    echo "dev: release --check: FAILED: $(cat "$work/left")" >&2
    status=1
fi
[ "$status" -eq 0 ] || die "release --check: FAILED"
# The zip checked, where it stays: the clones go with this run.
mkdir -p dist
zip=${first%% *}
at_exit 'rm -f "$zip.partial"'
cp "$zip_one" "$zip.partial"
mv -f "$zip.partial" "$zip"
echo "dev: release --check: passed"
echo "$zip $(sha256sum "$zip" | cut -d' ' -f1)"
