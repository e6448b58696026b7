#!/bin/sh
# A release is what its name says: a changed tree (a tracked file changed, a
# new file, a change git is told to overlook) is refused, or with --dirty
# named so and built from what the work tree holds; a clean tree gives the
# commit's zip, whatever flags were put in a build tree's cache, whatever the
# caller's environment, and through a build/ that is a symlink. The last line
# names a zip that exists, with its SHA-256.
# Interrupted, a release leaves the previous zip whole, and its check says it
# was interrupted, not that it passed or failed.
#   release_names.sh COPY names|builds|environment   (COPY: a copy of the
#   project, committed clean)
# Each a check of its own, side by side: names, the refusals, the clean
# zip and what it holds, and the clean zip whatever the caches and the
# environment; builds, the clean zip again, then --dirty's builds, build/ a
# symlink, and the interrupts; environment, the same test run whatever the
# caller's environment.
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=release/contents.sh
. "$(dirname "$0")/../../release/contents.sh"
here=$(cd "$(dirname "$0")" && pwd)
copy=$1 part=${2:-}
case "$part" in
names | builds | environment) ;;
*) echo "usage: release_names.sh COPY names|builds|environment" >&2; exit 2 ;;
esac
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

# A caller's environment that would change a test run or a build, under a
# Turkish locale (where [a-z] skips i): ./dev names what it clears, and runs
# the same tests and builds the same bytes as in a clean one.
# The locale is made once for this C library, in the copy's build/ (it took
# about 2 s of CPU a run), and shown in effect: there [a-z] does not match i.
if [ "$part" != builds ]; then
    locales=$copy/build/locales/$(getconf GNU_LIBC_VERSION | tr ' ' -)
    if [ ! -d "$locales" ]; then
        rm -rf "$locales.new"
        if mkdir -p "$locales.new" &&
            localedef -i tr_TR -f UTF-8 "$locales.new/tr_TR.UTF-8" >"$work/localedef" 2>&1; then
            mv -T "$locales.new" "$locales"
        else
            fail "no Turkish locale could be made" "$work/localedef"
        fi
    fi
    if echo i | LOCPATH=$locales LC_ALL=tr_TR.UTF-8 grep -q '[a-z]'; then
        fail "the Turkish locale is not in effect: [a-z] matches i there"
    fi
fi
# hostile NAME STATUS TEXT ./dev ...: check_command in that environment (its
# verdict returned), and ./dev's line of what it cleared names each variable
# set. Beside the tools' own variables: Wine's (a 64-bit prefix elsewhere,
# another server and loader), the Wine wrapper's settings (a session no test
# has, X11 with no display), ./dev's own (a pool that cannot be, a caller
# that is no outer ./dev), the report's update, and a function exported in
# place of cmake.
hostile_names="CCACHE_DIR CMAKE_GENERATOR CTEST_OUTPUT_ON_FAILURE CXXFLAGS GTEST_FILTER XML_OUTPUT_FILE
    WINEARCH WINEPREFIX WINESERVER WINELOADER WINEDLLOVERRIDES WINEDEBUG WINE_SESSION WINE_GRAPHICS
    WINE_TEST_DESKTOP DEV_BUILD_POOL DEV_COMPILER_CACHE DEV_OUTER DEV_TEST_RUNS DEV_SIGNALS_RESET
    HOST_REPORT_UPDATE cmake()"
hostile() {
    hostile_name=$1 hostile_status=$2 hostile_text=$3
    shift 3
    hostile_verdict=0
    check_command "$hostile_name" "$hostile_status" "$hostile_text" 300 \
        env LOCPATH="$locales" LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 GTEST_FILTER='-*' \
        XML_OUTPUT_FILE="$work/littered.xml" CTEST_OUTPUT_ON_FAILURE=1 CXXFLAGS=-fno-inline \
        CMAKE_GENERATOR="Unix Makefiles" CCACHE_DIR="$work/another-cache" \
        WINEARCH=win64 WINEPREFIX="$work/another-prefix" WINESERVER=/bin/false WINELOADER=/bin/false \
        WINEDLLOVERRIDES='kernel32,user32=d' WINEDEBUG=+all WINE_SESSION=3 WINE_GRAPHICS=x11 \
        WINE_TEST_DESKTOP=elsewhere DEV_BUILD_POOL=/nonexistent/pool DEV_COMPILER_CACHE="$work/another-cache" \
        DEV_OUTER="1 1" DEV_TEST_RUNS=1.1 DEV_SIGNALS_RESET=1 HOST_REPORT_UPDATE=1 \
        'BASH_FUNC_cmake%%=() { echo "the caller'"'"'s cmake"; return 9; }' "$@" || hostile_verdict=1
    # shellcheck disable=SC2086 # one word a name
    if cleared_by_dev "$work/out" $hostile_names >"$work/cleared"; then
        ok "... ./dev named each variable it cleared"
    else
        fail "... $(cat "$work/cleared")" "$work/out"
    fi
    return "$hostile_verdict"
}

# environment: a test run, then the same in that environment: the same tests
# run, and no result is written where the environment says; the demo, which
# runs under Wine, as in a clean one; and a report test that must fail, with
# the report's update asked for: it fails, and the work tree is as it was.
if [ "$part" = environment ]; then
    # The count GoogleTest gave of the tests it ran, in the last ./dev test.
    tests_ran() {
        sed -n 's/^\[==========\] Running \([0123456789]*\) tests* from .*/\1/p' "$copy/build/test-native.xml" | head -n 1
    }
    one_suite="--tests ^host_script_tests\$ native"
    # shellcheck disable=SC2086 # one word an argument
    if check_command "a test run" 0 "1 passed, 0 failed" 300 ./dev test $one_suite; then
        ran=$(tests_ran)
        # shellcheck disable=SC2086
        if hostile "the same in a hostile environment" 0 "1 passed, 0 failed" ./dev test $one_suite; then
            if [ "$(tests_ran)" != "$ran" ] || [ -z "$ran" ]; then
                fail "... GoogleTest ran $(tests_ran) tests, not $ran as in a clean environment" "$copy/build/test-native.xml"
            elif [ -e "$work/littered.xml" ]; then
                fail "... a test wrote its results to XML_OUTPUT_FILE"
            else
                ok "... GoogleTest ran the same $ran tests, and wrote nothing elsewhere"
            fi
        fi
    fi
    hostile "the demo in a hostile environment" 0 \
        "demo: every event had the answer and reached the player as the script expects" ./dev demo
    echo "a line the report does not have" >>"$copy/tests/tools/report.expected"
    before=$(git -C "$copy" status --porcelain)
    if hostile "a report unlike the one expected, in a hostile environment" 1 "dev: tests FAILED in: win32" \
        ./dev test --tests '^host_report$' win32; then
        if [ "$(git -C "$copy" status --porcelain)" != "$before" ] ||
            ! tail -n 1 "$copy/tests/tools/report.expected" | grep -qx "a line the report does not have"; then
            git -C "$copy" status --porcelain >"$work/status"
            fail "... the test run changed the work tree" "$work/status"
        else
            ok "... nothing in the work tree changed"
        fi
    fi
    git -C "$copy" checkout -q -- tests/tools/report.expected
    finish
    exit
fi

rm -rf "$copy/dist"
if [ "$part" = names ]; then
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
fi
release "a clean tree" 0 "times from commit" && zip_named "... its zip" remotebridge-1.0.0-win32.zip
grep -q "differs" "$work/out" && fail "... yet it says the tree differs" "$work/out"
clean=$(tail -n 1 "$work/out")
if [ "$part" = names ]; then
    # What that zip holds, by the release checker, which is shown refusing copies
    # with a fault each; and the comparison of two zips. It reads a copy of the
    # zip, in the background while the releases below are built, eight cases
    # at a time (one at a time, it outlasted those builds); its lines come
    # last.
    cp "$copy/dist/remotebridge-1.0.0-win32.zip" "$work/clean.zip"
    RELEASE_ZIP=$work/clean.zip VERSION=1.0.0 EPOCH=$(cd "$copy" && git log -1 --format=%ct) FOLDER=$copy \
        bats --jobs 4 "$here/release_contents.bats" >"$work/contents.lines" 2>&1 &
    contents=$!

    # Flags put by hand in the caches of this folder's release tree and of the
    # release's own change nothing: the zip is the commit's, byte for byte.
    (cd "$copy" && cmake --preset release -DCMAKE_CXX_FLAGS=-DHOSTILE_FLAG -DCMAKE_CXX_FLAGS_RELEASE=-O0 &&
        cmake -S build/release-source -B build/release-source/build/release -DCMAKE_CXX_FLAGS=-DHOSTILE_FLAG \
            -DCMAKE_CXX_FLAGS_RELEASE=-O0) >"$work/cache" 2>&1 || fail "flags could not be put in the caches" "$work/cache"
    if release "flags put in the caches by hand" 0 "times from commit"; then
        [ "$(tail -n 1 "$work/out")" = "$clean" ] || fail "... the zip is not the commit's: $(tail -n 1 "$work/out"), not $clean"
    fi

    if hostile "a release in a hostile environment" 0 "times from commit" ./dev release; then
        [ "$(tail -n 1 "$work/out")" = "$clean" ] || fail "... the zip is not the commit's: $(tail -n 1 "$work/out"), not $clean"
    fi

    wait "$contents" || failures=$((failures + 1))
    cat "$work/contents.lines"
    finish
    exit
fi

# --dirty builds what the work tree holds, whatever its files' times: a
# change to a source whose time is older than what was built from the commit
# (as a copy with -p may leave it) reaches the DLL; a file deleted reaches
# the build.
unzip -p "$copy/dist/remotebridge-1.0.0-win32.zip" remotebridge.dll >"$work/clean.dll"
sed -i 's/^const int kBurstKeyDowns = 25;$/const int kBurstKeyDowns = 26;/' "$copy/plugin/handle_key.cpp"
touch -d '2000-01-01 00:00 UTC' "$copy/plugin/handle_key.cpp"
if release "a source changed, its time older than the build, with --dirty" 0 "named -dirty" --dirty; then
    if ! grep -q 'kBurstKeyDowns = 26;' "$copy/plugin/handle_key.cpp"; then
        fail "... the source was not changed"
    elif unzip -p "$copy/dist/remotebridge-1.0.0-dirty-win32.zip" remotebridge.dll | cmp -s - "$work/clean.dll"; then
        fail "... yet its remotebridge.dll is the commit's, byte for byte"
    else
        ok "... its remotebridge.dll is not the commit's"
    fi
fi
git checkout -q plugin/handle_key.cpp
git rm -q plugin/handle_key.cpp
release "a source deleted, with --dirty" 1 "dev: configuring release failed" --dirty
git reset -q HEAD plugin/handle_key.cpp && git checkout -q plugin/handle_key.cpp

# A checkout whose build/ is a symlink to a folder elsewhere releases as
# any other.
mv "$copy/build" "$copy/../build elsewhere"
ln -s "../build elsewhere" "$copy/build"
if release "build/ a symlink" 0 "times from commit"; then
    [ "$(tail -n 1 "$work/out")" = "$clean" ] || fail "... the zip is not the commit's: $(tail -n 1 "$work/out"), not $clean"
fi
rm "$copy/build"
mv "$copy/../build elsewhere" "$copy/build"

# Interrupts at a chosen step, without timing: a program first on PATH (a
# shim) marks that the step has begun and waits there to be interrupted.
# What it needs is in files beside it, $work/shim.*: ./dev passes on no
# variable of its caller's but those it names.
mkdir "$work/zip-shim" "$work/cmake-shim"
printf '%s\n' "$work/mark" >"$work/shim.mark"
printf '%s\n' "$PATH" >"$work/shim.path"
cat >"$work/zip-shim/zip" <<'EOF_ZIP'
#!/bin/sh
# A zip that writes a part of its archive, then waits.
for argument in "$@"; do
    case "$argument" in
    -*) ;;
    *)
        printf 'PK\003\004 a part of an archive' >"$argument"
        break
        ;;
    esac
done
: >"$(cat "$(dirname "$0")/../shim.mark")"
exec sleep 60
EOF_ZIP
cat >"$work/cmake-shim/cmake" <<'EOF_CMAKE'
#!/bin/sh
# A cmake whose builds wait; it configures as cmake does.
if [ "${1:-}" = --build ]; then
    : >"$(cat "$(dirname "$0")/../shim.mark")"
    exec sleep 60
fi
exec env PATH="$(cat "$(dirname "$0")/../shim.path")" cmake "$@"
EOF_CMAKE
chmod +x "$work/zip-shim/zip" "$work/cmake-shim/cmake"

# The processes it started, and their own: those of the session ./dev was
# started in. (A ./dev that ignored the interrupt, killed alone, would leave
# its command running.)
marked() {
    ps -e -o pid= -o sid= | awk -v session="$dev" '$2 == session { print $1 }'
}
end_marked() {
    marked | xargs -r kill -KILL 2>/dev/null
    wait "$dev" 2>/dev/null
}

# interrupted NAME SHIM_FOLDER SECONDS WORDS_NOT_SAID OPTION...: ./dev release
# OPTION... with the shim first on PATH, in the background; once the shim's
# step has begun (within SECONDS), INT to ./dev's process alone. It must end
# within 30 s, with status 130 and "interrupted (INT)", leave no process
# behind, and say no line of WORDS_NOT_SAID. Its output is in $work/out.
interrupted() {
    name=$1 shim=$2 seconds=$3 not_said=$4
    shift 4
    rm -f "$work/mark"
    # A session of its own (setsid runs in this process: in the background
    # of a script it leads no group), whose number is ./dev's.
    setsid env PATH="$shim:$PATH" ./dev release "$@" </dev/null >"$work/out" 2>&1 &
    dev=$!
    tries=0
    until [ -e "$work/mark" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt $((seconds * 10)) ] || ! kill -0 "$dev" 2>/dev/null; then
            fail "$name: its step never began (within $seconds s)" "$work/out"
            end_marked
            return 1
        fi
        sleep 0.1
    done
    tries_begun=$tries
    kill -INT "$dev"
    if ! wait_gone "$dev" 300; then
        fail "$name: ./dev still running 30 s after INT" "$work/out"
        end_marked
        return 1
    fi
    got=0
    wait "$dev" || got=$?
    if [ "$got" -ne 130 ] || ! grep -qF "dev: release: interrupted (INT)" "$work/out"; then
        fail "$name: status $got, expected 130 and \"interrupted (INT)\"" "$work/out"
        return 1
    fi
    # Nothing it started is left: no process of its session still runs
    # (after a grace of 5 s).
    tries=0
    while left=$(marked) && [ -n "$left" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || break
        sleep 0.1
    done
    if [ -n "$left" ]; then
        for pid in $left; do
            echo "$pid $(command_of "$pid")"
        done >"$work/left"
        end_marked
        fail "$name: processes it started are left" "$work/left"
        return 1
    fi
    while IFS= read -r words; do
        if grep -qF -- "$words" "$work/out"; then
            fail "$name: interrupted, yet it says \"$words\"" "$work/out"
            return 1
        fi
    done <<EOF_NOT_SAID
$not_said
EOF_NOT_SAID
    ok "$name: INT once its step began ($((tries_begun / 10)) s): status 130, $(grep -F "interrupted (INT)" "$work/out" | head -n 1)"
}

# During its zip: the previous zip stays, byte for byte, and no part of the
# new one is left in dist/.
dist_files() {
    find "$copy/dist" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '
}
cp "$copy/dist/remotebridge-1.0.0-win32.zip" "$work/previous.zip"
before=$(dist_files)
if interrupted "a release interrupted while it writes its zip" "$work/zip-shim" 300 "built by"; then
    if ! cmp -s "$work/previous.zip" "$copy/dist/remotebridge-1.0.0-win32.zip"; then
        fail "... the previous zip is no longer the same bytes"
    elif [ "$(dist_files)" != "$before" ]; then
        fail "... dist/ holds $(dist_files), not just $before"
    else
        ok "... the previous zip is the same bytes, and dist/ holds no other file"
    fi
fi

# A release check interrupted while its releases build: it ends as
# interrupted, never with "passed", nor with a failure of a build it stopped.
interrupted "a release check interrupted while its releases build" "$work/cmake-shim" 300 "passed
FAILED" --check
finish
