#!/usr/bin/env bats
# A release is what its name says: a changed tree (a tracked file changed, a
# new file, a change git is told to overlook) is refused, or with --dirty
# named so and built from what the work tree holds; a clean tree gives the
# commit's zip, whatever flags were put in a build tree's cache, whatever the
# caller's environment, and through a build/ that is a symlink. The last line
# names a zip that exists, with its SHA-256.
# Interrupted, a release leaves the previous zip whole, and its check says it
# was interrupted, not that it passed or failed.
# Three parts, each a check of its own (bats --filter on the names' first
# word, tests/dev/CMakeLists.txt), side by side in a copy each: names, the
# refusals, the clean zip and what it holds, and the clean zip whatever the
# caches and the environment; builds, the clean zip again, then --dirty's
# builds, build/ a symlink, and the interrupts; environment, the same test
# run whatever the caller's environment. A part's cases run one after
# another, in the copy: a case that reads what one before it left (a zip,
# its last line, a run's output, in $files) says so when it is not there.
#   COPY= (the environment: a copy of the project, run.sh's, committed clean)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=release/contents.sh
. "$BATS_TEST_DIRNAME/../../release/contents.sh"

files=$BATS_FILE_TMPDIR

setup() {
    # The cases' ./dev runs in the copy.
    cd "$COPY" || return 1
    work=$BATS_TEST_TMPDIR
}

# after_case COMMAND: COMMAND (for eval) once the case ends, however it
# ends: what the case changed in the copy is put back for the cases after it.
# Later ones run first.
put_back=""
after_case() {
    put_back="$1 || :
$put_back"
}

teardown() {
    eval "$put_back"
    # shellcheck disable=SC2086 # one word a process
    stop_background $background
}

# dev_release STATUS TEXT OPTION...: ./dev release OPTION..., bounded; it
# exits STATUS, and TEXT is a part of a line of its output, which is kept
# for the cases after it ($files/last).
dev_release() {
    local want=$1 text=$2
    shift 2
    rm -f "$files/last"
    run_bounded 300 ./dev release "$@"
    printf '%s\n' "$output" >"$files/last"
    assert_status "$want"
    assert_output --partial "$text"
}

# last_run: $output and $lines of the run the case before kept.
last_run() {
    [ -e "$files/last" ] || fail "the case before this one left no output of its run"
    output=$(cat "$files/last")
    mapfile -t lines <<<"$output"
}

# no_dist: nothing was written to dist/.
no_dist() {
    [ ! -e dist ] || fail "refused, yet something was written to dist/: $(ls dist)"
}

# zip_named FILE: the last line of the release before is "dist/FILE
# SHA-256" of a zip that exists, whose README names the version as the zip
# does, in a line of its own.
zip_named() {
    local last zip version
    last_run
    last=${lines[${#lines[@]} - 1]}
    zip=$COPY/${last%% *}
    [ "${last%% *}" = "dist/$1" ] ||
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
            batslib_decorate "the last line names \"${last%% *}\", not dist/$1")"
    [ -f "$zip" ] || fail "$zip does not exist"
    [ "${last#* }" = "$(sha256sum "$zip" | cut -d' ' -f1)" ] ||
        fail "the SHA-256 on the last line, ${last#* }, is not the zip's: $(sha256sum "$zip")"
    version=${1#remotebridge-}
    version=${version%-win32.zip}
    run_bounded 30 unzip -p "$zip" README.txt
    assert_success
    assert_line "Version $version"
}

# clean_tree: a clean tree gives the commit's zip, and does not say it
# differs; its last line is kept ($files/clean) for the cases that build it
# again.
clean_tree() {
    rm -f "$files/clean"
    dev_release 0 "times from commit"
    refute_output --partial "differs"
    printf '%s\n' "${lines[${#lines[@]} - 1]}" >"$files/clean"
}

# the_commits_zip: the last line of the release just made is the clean
# tree's: the same zip, byte for byte, by its SHA-256.
the_commits_zip() {
    [ -s "$files/clean" ] || fail "no line of the clean tree's zip: its case did not pass"
    assert_equal "${lines[${#lines[@]} - 1]}" "$(cat "$files/clean")"
}

# A caller's environment that would change a test run or a build, under a
# Turkish locale (where [a-z] skips i): ./dev names what it clears, and runs
# the same tests and builds the same bytes as in a clean one.
# The locale is made once for this C library, in the copy's build/, and
# shown in effect: there [a-z] does not match i.
turkish_locale() {
    locales=$COPY/build/locales/$(getconf GNU_LIBC_VERSION | tr ' ' -)
    if [ ! -d "$locales" ]; then
        rm -rf "$locales.new"
        mkdir -p "$locales.new"
        localedef -i tr_TR -f UTF-8 "$locales.new/tr_TR.UTF-8" >"$work/localedef" 2>&1 ||
            fail "$(batslib_decorate "no Turkish locale could be made" <"$work/localedef")"
        mv -T "$locales.new" "$locales"
    fi
    if echo i | LOCPATH=$locales LC_ALL=tr_TR.UTF-8 grep -q '[a-z]'; then
        fail "the Turkish locale is not in effect: [a-z] matches i there"
    fi
}

# hostile COMMAND...: COMMAND bounded, in that environment, its output kept
# for the cases after it ($files/last). Beside the tools' own variables:
# Wine's (a 64-bit prefix elsewhere, another server and loader), the Wine
# wrapper's settings (a session no test has, X11 with no display), ./dev's
# own (a pool that cannot be, a caller that is no outer ./dev), the report's
# update, and a function exported in place of cmake.
hostile_names="CCACHE_DIR CMAKE_GENERATOR CTEST_OUTPUT_ON_FAILURE CXXFLAGS GTEST_FILTER XML_OUTPUT_FILE
    WINEARCH WINEPREFIX WINESERVER WINELOADER WINEDLLOVERRIDES WINEDEBUG WINE_SESSION WINE_GRAPHICS
    WINE_TEST_DESKTOP DEV_BUILD_POOL DEV_COMPILER_CACHE DEV_OUTER DEV_TEST_RUNS DEV_SIGNALS_RESET
    HOST_REPORT_UPDATE cmake()"
hostile() {
    turkish_locale
    rm -f "$files/last"
    run_bounded 300 env LOCPATH="$locales" LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 GTEST_FILTER='-*' \
        XML_OUTPUT_FILE="$files/littered.xml" CTEST_OUTPUT_ON_FAILURE=1 CXXFLAGS=-fno-inline \
        CMAKE_GENERATOR="Unix Makefiles" CCACHE_DIR="$files/another-cache" \
        WINEARCH=win64 WINEPREFIX="$files/another-prefix" WINESERVER=/bin/false WINELOADER=/bin/false \
        WINEDLLOVERRIDES='kernel32,user32=d' WINEDEBUG=+all WINE_SESSION=3 WINE_GRAPHICS=x11 \
        WINE_TEST_DESKTOP=elsewhere DEV_BUILD_POOL=/nonexistent/pool DEV_COMPILER_CACHE="$files/another-cache" \
        DEV_OUTER="1 1" DEV_TEST_RUNS=1.1 DEV_SIGNALS_RESET=1 HOST_REPORT_UPDATE=1 \
        'BASH_FUNC_cmake%%=() { echo "the caller'"'"'s cmake"; return 9; }' "$@"
    printf '%s\n' "$output" >"$files/last"
}

# named_each_cleared: in the hostile run before, ./dev's line of what it
# cleared names each variable set.
named_each_cleared() {
    local said
    last_run
    # shellcheck disable=SC2086 # one word a name
    said=$(cleared_by_dev "$files/last" $hostile_names) ||
        fail "$(batslib_print_kv_single_or_multi 8 output "$output" | batslib_decorate "$said")"
}

# refused STATUS TEXT: the release refuses the changed tree, saying TEXT,
# and writes nothing to dist/.
refused() {
    dev_release 1 "$1"
    no_dist
}

# A change git is told to overlook (MARK, an option of update-index) is a
# change all the same.
marked_unchanged() {
    git update-index "--$1" release/README.txt
    after_case "git update-index --no-$1 release/README.txt && git checkout -q release/README.txt"
    echo "# a change" >>release/README.txt
    refused "release/README.txt (marked unchanged for git)"
}

@test "names: a tracked file changed: refused, nothing in dist/" {
    rm -rf dist
    echo "# a change" >>README.md
    after_case "git checkout -q README.md"
    refused "the work tree differs from commit"
}

@test "names: release/README.txt changed and marked assume-unchanged: refused" { marked_unchanged assume-unchanged; }
@test "names: release/README.txt changed and marked skip-worktree: refused" { marked_unchanged skip-worktree; }

@test "names: a new file not ignored: refused" {
    echo "new" >notes.txt
    after_case "rm -f notes.txt"
    refused "?? notes.txt"
}

@test "names: the same with --dirty: a zip named -dirty" {
    echo "new" >notes.txt
    after_case "rm -f notes.txt"
    dev_release 0 "named -dirty" --dirty
}

@test "names: ... its last line: the -dirty zip, its SHA-256, its README's version" {
    zip_named remotebridge-1.0.0-dirty-win32.zip
}

@test "names: a clean tree: the commit's zip, not said to differ" { clean_tree; }

# What that zip holds, by the release checker, which is shown refusing copies
# with a fault each; and the comparison of two zips. It reads a copy of the
# zip, in the background while the releases below are built, four cases at
# a time (one at a time, it outlasted those builds); its verdict comes last.
@test "names: ... its last line: the commit's zip, its SHA-256, its README's version" {
    local epoch
    zip_named remotebridge-1.0.0-win32.zip
    cp dist/remotebridge-1.0.0-win32.zip "$files/clean.zip"
    epoch=$(git log -1 --format=%ct)
    rm -f "$files/contents.status"
    # Its status written down by the shell that ran it, for the case that
    # reads it; nowhere near bats' own descriptor, which bats would wait on.
    # shellcheck disable=SC2016 # expanded by the shell it starts
    RELEASE_ZIP=$files/clean.zip VERSION=1.0.0 EPOCH=$epoch FOLDER=$COPY sh -c \
        'status=0; timeout -k 2 300 bats --jobs 4 "$1" >"$2.lines" 2>&1 || status=$?; echo "$status" >"$2.status"' \
        sh "$BATS_TEST_DIRNAME/release_contents.bats" "$files/contents" </dev/null >/dev/null 2>&1 3>&- &
    : >"$files/contents.started"
}

# Flags put by hand in the caches of this folder's release tree and of the
# release's own change nothing: the zip is the commit's, byte for byte.
@test "names: flags put in the caches by hand: the commit's zip, byte for byte" {
    run_bounded 300 sh -c 'cmake --preset release -DCMAKE_CXX_FLAGS=-DHOSTILE_FLAG -DCMAKE_CXX_FLAGS_RELEASE=-O0 &&
        cmake -S build/release-source -B build/release-source/build/release -DCMAKE_CXX_FLAGS=-DHOSTILE_FLAG \
            -DCMAKE_CXX_FLAGS_RELEASE=-O0'
    assert_success
    dev_release 0 "times from commit"
    the_commits_zip
}

@test "names: a release in a hostile environment: the commit's zip" {
    hostile ./dev release
    assert_success
    assert_output --partial "times from commit"
    the_commits_zip
}

@test "names: ... ./dev named each variable it cleared from the release" { named_each_cleared; }

# The checker's own cases are listed below as comments: bats fails a run
# whose stream holds more "ok" lines than its plan.
@test "names: the commit's zip holds what it must: every case of the release checker passes" {
    local verdict
    [ -e "$files/contents.started" ] || fail "the release checker never started: the zip's case did not pass"
    wait_for_file "$files/contents.status" 3100 || fail "the release checker did not end within 310 s"
    verdict=$(cat "$files/contents.status")
    run cat "$files/contents.lines"
    sed 's/^/# /' "$files/contents.lines" >&3
    [ "$verdict" -eq 0 ] || fail "$(batslib_print_kv_single_or_multi 8 output "$output" |
        batslib_decorate "the release checker exited $verdict")"
    refute_line --regexp '^not ok '
    assert_line --regexp '^1\.\.[1-9]'
}

@test "builds: a clean tree: the commit's zip, not said to differ" {
    rm -rf dist
    clean_tree
}

@test "builds: ... its last line: the commit's zip, its SHA-256, its README's version" {
    zip_named remotebridge-1.0.0-win32.zip
}

# --dirty builds what the work tree holds, whatever its files' times: a
# change to a source whose time is older than what was built from the commit
# (as a copy with -p may leave it) reaches the DLL; a file deleted reaches
# the build.
@test "builds: a source changed, its time older than the build, with --dirty: a zip named -dirty" {
    rm -f "$files/clean.dll"
    unzip -p dist/remotebridge-1.0.0-win32.zip remotebridge.dll >"$files/clean.dll" ||
        fail "no remotebridge.dll in the commit's zip: the clean tree's case did not pass"
    sed -i 's/^const int kBurstKeyDowns = 25;$/const int kBurstKeyDowns = 26;/' plugin/handle_key.cpp
    after_case "git checkout -q plugin/handle_key.cpp"
    touch -d '2000-01-01 00:00 UTC' plugin/handle_key.cpp
    dev_release 0 "named -dirty" --dirty
    grep -q 'kBurstKeyDowns = 26;' plugin/handle_key.cpp || fail "the source was not changed"
}

@test "builds: ... its remotebridge.dll is not the commit's" {
    [ -s "$files/clean.dll" ] || fail "no remotebridge.dll of the commit's zip from the case before"
    unzip -p dist/remotebridge-1.0.0-dirty-win32.zip remotebridge.dll >"$work/dirty.dll" ||
        fail "no remotebridge.dll in the -dirty zip"
    ! cmp -s "$work/dirty.dll" "$files/clean.dll" || fail "its remotebridge.dll is the commit's, byte for byte"
}

@test "builds: a source deleted, with --dirty: its configuring fails" {
    git rm -q plugin/handle_key.cpp
    after_case "git reset -q HEAD plugin/handle_key.cpp && git checkout -q plugin/handle_key.cpp"
    dev_release 1 "dev: configuring release failed" --dirty
}

# A checkout whose build/ is a symlink to a folder elsewhere releases as
# any other.
@test "builds: build/ a symlink: the commit's zip" {
    mv build "../build elsewhere"
    after_case 'if [ -L build ]; then rm build; fi; if [ -d "../build elsewhere" ]; then mv "../build elsewhere" build; fi'
    ln -s "../build elsewhere" build
    dev_release 0 "times from commit"
    the_commits_zip
}

# Interrupts at a chosen step, without timing: a program first on PATH (a
# shim) marks that the step has begun and waits there to be interrupted.
# What it needs is in files beside it, $work/shim.*: ./dev passes on no
# variable of its caller's but those it names.
shims() {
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
}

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

# interrupted SHIM WORDS_NOT_SAID OPTION...: ./dev release OPTION... with
# the shim SHIM-shim first on PATH, in the background; once the shim's step
# has begun (within 300 s), INT to ./dev's process alone. It must end within
# 30 s, with status 130 and "interrupted (INT)", leave no process behind,
# and say no line of WORDS_NOT_SAID. What it leaves ends with the case.
interrupted() {
    local shim=$1 not_said=$2 tries=0 got=0 left="" words
    shift 2
    shims
    # A session of its own (setsid runs in this process: in the background
    # of a script it leads no group), whose number is ./dev's.
    setsid env PATH="$work/$shim-shim:$PATH" ./dev release "$@" </dev/null >"$work/out" 2>&1 3>&- &
    dev=$!
    after_case end_marked
    until [ -e "$work/mark" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 3000 ] || ! kill -0 "$dev" 2>/dev/null; then
            fail "$(batslib_decorate "its step never began (within 300 s)" <"$work/out")"
        fi
        sleep 0.1
    done
    kill -INT "$dev"
    wait_gone "$dev" 300 || fail "$(batslib_decorate "./dev still running 30 s after INT" <"$work/out")"
    wait "$dev" || got=$?
    run cat "$work/out"
    [ "$got" -eq 130 ] || fail "$(batslib_decorate "status $got, expected 130" <"$work/out")"
    assert_output --partial "dev: release: interrupted (INT)"
    # Nothing it started is left: no process of its session still runs
    # (after a grace of 5 s).
    tries=0
    while left=$(marked) && [ -n "$left" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || break
        sleep 0.1
    done
    if [ -n "$left" ]; then
        fail "$(for pid in $left; do echo "$pid $(command_of "$pid")"; done |
            batslib_decorate "processes it started are left")"
    fi
    while IFS= read -r words; do
        refute_output --partial "$words"
    done <<<"$not_said"
}

# dist_files: the files in dist/, by name, on one line.
dist_files() {
    find dist -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '
}

# During its zip: the previous zip stays, byte for byte, and no part of the
# new one is left in dist/ (the case after this one).
@test "builds: a release interrupted while it writes its zip: status 130, nothing left running" {
    rm -f "$files/previous.zip" "$files/dist-before"
    cp dist/remotebridge-1.0.0-win32.zip "$files/previous.zip" ||
        fail "no zip of the commit in dist/: the clean tree's case did not pass"
    dist_files >"$files/dist-before"
    interrupted zip "built by"
}

@test "builds: ... the previous zip is the same bytes, and dist/ holds no other file" {
    [ -s "$files/previous.zip" ] || fail "no copy of the previous zip from the case before"
    cmp -s "$files/previous.zip" dist/remotebridge-1.0.0-win32.zip ||
        fail "the previous zip is no longer the same bytes"
    assert_equal "$(dist_files)" "$(cat "$files/dist-before")"
}

# A release check interrupted while its releases build: it ends as
# interrupted, never with "passed", nor with a failure of a build it stopped.
@test "builds: a release check interrupted while its releases build: status 130, never passed nor FAILED" {
    interrupted cmake "passed
FAILED" --check
}

# environment: a test run, then the same in that environment: the same tests
# run, and no result is written where the environment says; the demo, which
# runs under Wine, as in a clean one; and a report test that must fail, with
# the report's update asked for: it fails, and the work tree is as it was.
one_suite=(--tests '^host_script_tests$' native)

# tests_ran: the count GoogleTest gave of the tests it ran, in the last
# ./dev test.
tests_ran() {
    sed -n 's/^\[==========\] Running \([0123456789]*\) tests* from .*/\1/p' build/test-native.xml | head -n 1
}

@test "environment: a test run of one suite passes" {
    rm -f "$files/ran"
    run_bounded 300 ./dev test "${one_suite[@]}"
    assert_success
    assert_output --partial "1 passed, 0 failed"
    tests_ran >"$files/ran"
}

@test "environment: the same in a hostile environment passes" {
    rm -f "$files/ran-hostile" "$files/littered.xml"
    hostile ./dev test "${one_suite[@]}"
    assert_success
    assert_output --partial "1 passed, 0 failed"
    tests_ran >"$files/ran-hostile"
}

@test "environment: ... ./dev named each variable it cleared from the test run" { named_each_cleared; }

@test "environment: ... GoogleTest ran the same tests as in a clean one, and wrote nothing elsewhere" {
    [ -s "$files/ran" ] || fail "no count of the tests GoogleTest ran in the clean run, the first case"
    [ -e "$files/ran-hostile" ] || fail "no count of the tests of the hostile run: its case did not pass"
    assert_equal "$(cat "$files/ran-hostile")" "$(cat "$files/ran")"
    [ ! -e "$files/littered.xml" ] || fail "a test wrote its results to XML_OUTPUT_FILE"
}

@test "environment: the demo in a hostile environment: every event had the answer" {
    hostile ./dev demo
    assert_success
    assert_output --partial "demo: every event had the answer and reached the player as the script expects"
}

@test "environment: ... ./dev named each variable it cleared from the demo" { named_each_cleared; }

@test "environment: a report unlike the one expected, in a hostile environment: it fails" {
    rm -f "$files/status-before" "$files/status-after" "$files/report-last"
    echo "a line the report does not have" >>tests/tools/report.expected
    after_case "git checkout -q -- tests/tools/report.expected"
    git status --porcelain >"$files/status-before"
    hostile ./dev test --tests '^host_report$' win32
    git status --porcelain >"$files/status-after"
    tail -n 1 tests/tools/report.expected >"$files/report-last"
    assert_failure 1
    assert_output --partial "dev: tests FAILED in: win32"
}

@test "environment: ... ./dev named each variable it cleared from that run" { named_each_cleared; }

@test "environment: ... nothing in the work tree changed" {
    [ -e "$files/status-after" ] || fail "no account of the work tree from the case before"
    assert_equal "$(cat "$files/status-after")" "$(cat "$files/status-before")"
    assert_equal "$(cat "$files/report-last")" "a line the report does not have"
}
