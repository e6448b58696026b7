#!/usr/bin/env bats
# The release checker (release/contents.sh) on a release zip just built, and
# on copies of it each given one fault: the zip passes, each copy is refused
# for its fault by name. Then the comparison of two zips that
# ./dev release --check makes: a zip and its copy are the same, a zip and a
# changed one differ, with where; and the check's other verdicts, on what it
# sees of the builds and of selftest.exe.
#   RELEASE_ZIP= VERSION= EPOCH= FOLDER= (the environment; EPOCH: the commit's time;
#   FOLDER: where the zip was built)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=release/contents.sh
. "$BATS_TEST_DIRNAME/../../release/contents.sh"

# A commit of an odd second, whatever this one's: a zip keeps its time to
# the even second above, and only an odd one shows which way it went.
odd_epoch=1700000001

# The zip unzipped and zipped again, unchanged, for the cases that compare
# it with the release: zipped at the level the builder uses, it is slow to
# make.
setup_file() {
    work=$BATS_FILE_TMPDIR
    faulty unchanged
}

setup() {
    work=$BATS_TEST_TMPDIR
    unchanged_zip=$BATS_FILE_TMPDIR/unchanged.zip
}

# expect STATUS TEXT COMMAND...: COMMAND's status, and one line of its
# output that holds TEXT (none when TEXT is empty).
expect() {
    local status_wanted=$1 text=$2
    shift 2
    run "$@"
    assert_status "$status_wanted"
    [ -z "$text" ] || assert_output --partial "$text"
}

# faulty FAULT: a copy of the zip with one fault, $work/FAULT.zip: FAULT's
# function changes the unpacked files in $files (as the zip had them: mode
# 0644, the commit's time), and they are zipped again as the builder zips
# them, in the order of $order. The unchanged copy is compared with the
# release byte for byte; a copy with a fault is zipped at the quickest
# level, which none of the checker's checks reads.
faulty() {
    local level=-1
    files=$work/$1
    rm -rf "$files"
    mkdir -p "$files"
    unzip -qq "$RELEASE_ZIP" -d "$files"
    chmod 0644 "$files"/*
    touch -d "@$EPOCH" "$files"/*
    order=$release_promised
    late=""
    "$1"
    # Files rewritten by the fault keep the commit's time, but for the fault
    # that is the time.
    touch -d "@$EPOCH" "$files"/*
    eval "$late"
    rm -f "$work/$1.zip"
    [ "$1" != unchanged ] || level=-9
    # shellcheck disable=SC2086 # one word a file
    (cd "$files" && TZ=UTC LC_ALL=C zip -X -D -q "$level" "../$1.zip" $order)
}

# faulty_case FAULT TEXT: release_contents refuses FAULT's copy, saying TEXT.
faulty_case() {
    faulty "$1"
    expect 1 "$2" release_contents "$work/$1.zip" "$VERSION" "$EPOCH" "$FOLDER"
}

unchanged() { :; }
without_selftest() { order=${order/ selftest.exe/}; }
without_sums() { order=${order/ SHA256SUMS/}; }
with_a_new_file() {
    echo new >"$files/notes.txt"
    order="$order notes.txt"
}
in_another_order() { order=$(echo "$order" | tr ' ' '\n' | LC_ALL=C sort -r | tr '\n' ' '); }
readme_not_summed() { sed -i '/  README.txt$/d' "$files/SHA256SUMS"; }
# The sum's first digit, another.
a_wrong_sum() { sed -i '/  host.exe$/ { s/^0/1/; t; s/^./0/ }' "$files/SHA256SUMS"; }
readme_in_lf() { sed -i 's/\r$//' "$files/README.txt"; }
another_version() { sed -i "s/^Version .*/Version 0.9.9\r/" "$files/README.txt"; }
an_executable() { chmod 0755 "$files/host.exe"; }
# shellcheck disable=SC2016 # run by faulty, after its touch
at_an_odd_second() { late='touch -d "@$odd_epoch" "$files"/*'; }
# A later time than the commit's: the build's own clock.
# shellcheck disable=SC2016 # run by faulty, after its touch
another_time() { late='touch -d "@$((EPOCH + 3600))" "$files/player.exe"'; }
# The fault planted after the sums are written: the sums still match.
redo_sums() { (cd "$files" && sha256sum README.txt host.exe player.exe remotebridge.dll selftest.exe >SHA256SUMS); }
readme_in_lf_summed() {
    readme_in_lf
    redo_sums
}
# As a compiler would write a source file's path down, were it not told to
# write it relative (a file name, __FILE__, debug information).
with_the_folder() {
    printf '%s/plugin/handle_key.cpp' "$FOLDER" >>"$files/selftest.exe"
    redo_sums
}
another_version_summed() {
    another_version
    redo_sums
}
# Its last line's LF cut off (its CR kept), the sums written again.
readme_without_its_last_line_end_summed() {
    truncate -s -1 "$files/README.txt"
    redo_sums
}

# What the release check sees of its builds: files of two modes show two
# umasks; ./dev's line of what it cleared names each variable set.
builds() {
    : >"$work/built-700" && chmod 0700 "$work/built-700"
    : >"$work/built-755" && chmod 0755 "$work/built-755"
    cp -p "$work/built-755" "$work/built-755-again"
    echo "dev: note: cleared from the environment, since each would change a test run or a build: CXXFLAGS GTEST_FILTER" \
        >"$work/cleared.log"
}

# unpacked: the unpacked release, in $work/release, as selftest would find
# it before it ran there.
unpacked() {
    mkdir "$work/release"
    unzip -qq "$RELEASE_ZIP" -d "$work/release"
}

# whole_run STATUS LAST VERDICT TEXT: passed_whole_run on a log whose last
# line is LAST (\r: a CR): VERDICT, saying TEXT.
whole_run() {
    printf 'first line\r\n%b\n' "$2" >"$work/selftest.log"
    expect "$3" "$4" passed_whole_run "$1" "$work/selftest.log"
}

@test "the release built passes" {
    expect 0 "" release_contents "$RELEASE_ZIP" "$VERSION" "$EPOCH" "$FOLDER"
}

@test "the same, unzipped and zipped again, passes" {
    expect 0 "" release_contents "$unchanged_zip" "$VERSION" "$EPOCH" "$FOLDER"
}

@test "... it is the bytes of the release" {
    expect 0 "" same_zips "$RELEASE_ZIP" "$unchanged_zip"
}

@test "a zip without selftest is refused" {
    faulty_case without_selftest "holds \"README.txt SHA256SUMS host.exe player.exe remotebridge.dll\", not the promised"
}

@test "a zip without sums is refused" {
    faulty_case without_sums "no SHA256SUMS"
}

@test "a zip with a new file is refused" {
    faulty_case with_a_new_file "holds \"README.txt SHA256SUMS host.exe player.exe remotebridge.dll selftest.exe notes.txt\""
}

@test "a zip in another order is refused" {
    faulty_case in_another_order "in that order"
}

@test "a zip readme not summed is refused" {
    faulty_case readme_not_summed "SHA256SUMS covers \"host.exe player.exe remotebridge.dll selftest.exe\", not every other file"
}

@test "a zip a wrong sum is refused" {
    faulty_case a_wrong_sum "SHA256SUMS does not verify: host.exe: FAILED"
}

@test "a zip readme in lf summed is refused" {
    faulty_case readme_in_lf_summed "lines end in LF alone, not CR LF"
}

@test "a zip readme without its last line end summed is refused" {
    faulty_case readme_without_its_last_line_end_summed "README.txt: its last line has no line end"
}

@test "a zip another version summed is refused" {
    faulty_case another_version_summed "README.txt: no line \"Version $VERSION\""
}

@test "a zip an executable is refused" {
    faulty_case an_executable "host.exe (-rwxr-xr-x, unx,"
}

@test "a zip with the folder is refused" {
    faulty_case with_the_folder "the build folder's path $FOLDER is in selftest.exe"
}

@test "a zip another time is refused" {
    faulty_case another_time "player.exe (-rw-r--r--, unx, $(TZ=UTC date -d "@$((EPOCH + 3600 + 1))" +%Y%m%d.%H)"
}

@test "the release checked as another version is refused" {
    expect 1 "README.txt: no line \"Version 9.9.9\"" release_contents "$RELEASE_ZIP" 9.9.9 "$EPOCH"
}

@test "the release checked against another commit's time is refused" {
    expect 1 "or not at the commit's time" release_contents "$RELEASE_ZIP" "$VERSION" "$((EPOCH - 2))"
}

@test "a zip made at an odd second, checked against it, passes" {
    faulty at_an_odd_second
    expect 0 "" release_contents "$work/at_an_odd_second.zip" "$VERSION" "$odd_epoch" "$FOLDER"
}

@test "... and against the second before it, is refused" {
    faulty at_an_odd_second
    expect 1 "or not at the commit's time" release_contents "$work/at_an_odd_second.zip" "$VERSION" "$((odd_epoch - 1))"
}

@test "a file that is no zip is refused" {
    expect 1 "not a zip that unzip reads" release_contents "$BATS_TEST_FILENAME" "$VERSION" "$EPOCH" "$FOLDER"
}

@test "the release and a copy are the same" {
    expect 0 "" same_zips "$RELEASE_ZIP" "$unchanged_zip"
}

@test "the release and one whose README differs differ there" {
    faulty readme_in_lf_summed
    expect 1 "README.txt: first difference at byte" same_zips "$RELEASE_ZIP" "$work/readme_in_lf_summed.zip"
}

@test "... and in the zip's own first difference" {
    faulty readme_in_lf_summed
    expect 1 "the zip: first difference at byte" same_zips "$RELEASE_ZIP" "$work/readme_in_lf_summed.zip"
}

@test "the release and one without selftest.exe differ" {
    faulty without_selftest
    expect 1 "selftest.exe: in the first zip alone" same_zips "$RELEASE_ZIP" "$work/without_selftest.zip"
}

@test "builds under two umasks pass" {
    builds
    expect 0 "" other_umask "$work/built-755" "$work/built-700"
}

@test "builds under the same umask are refused" {
    builds
    expect 1 "both builds wrote their files mode 755" other_umask "$work/built-755" "$work/built-755-again"
}

@test "a build's file missing is refused" {
    builds
    expect 1 "cannot read the mode of" other_umask "$work/built-755" "$work/missing"
}

@test "./dev named each variable set" {
    builds
    expect 0 "" cleared_by_dev "$work/cleared.log" CXXFLAGS GTEST_FILTER
}

@test "./dev did not name one: refused" {
    builds
    expect 1 "./dev did not say it cleared CFLAGS" cleared_by_dev "$work/cleared.log" CXXFLAGS CFLAGS
}

@test "./dev cleared nothing: refused" {
    builds
    expect 1 "(it cleared: nothing)" cleared_by_dev "$work/built-755" GTEST_FILTER
}

@test "selftest left the release as unpacked" {
    unpacked
    expect 0 "" left_as_unpacked "$work/release"
}

@test "selftest left a file behind: refused" {
    unpacked
    : >"$work/release/selftest.log"
    expect 1 'holding "README.txt SHA256SUMS host.exe player.exe remotebridge.dll selftest.exe selftest.log", not' \
        left_as_unpacked "$work/release"
}

@test "selftest left a folder behind: refused" {
    unpacked
    mkdir -p "$work/release/tmp" && : >"$work/release/tmp/x"
    expect 1 "selftest.exe tmp tmp/x" left_as_unpacked "$work/release"
}

@test "selftest took a file away: refused" {
    unpacked
    rm "$work/release/player.exe"
    expect 1 'holding "README.txt SHA256SUMS host.exe remotebridge.dll selftest.exe", not' left_as_unpacked "$work/release"
}

# What selftest.exe must answer: beside a running player its refusal, status
# 2 and no other; alone, a whole run that passed: status 0 and the last line
# "N passed, 0 failed", no more.
@test "selftest beside a player, status 2, passes" {
    expect 0 "" refused_beside_player 2
}

@test "selftest beside a player, status 0, is refused" {
    expect 1 "exited 0, not 2" refused_beside_player 0
}

@test "selftest beside a player, status 1, is refused" {
    expect 1 "exited 1, not 2" refused_beside_player 1
}

@test "selftest beside a player, status 4, is refused" {
    expect 1 "exited 4, not 2" refused_beside_player 4
}

@test "a whole run, status 0, its last line \"42 passed, 0 failed\" and a CR, passes" {
    whole_run 0 '42 passed, 0 failed\r' 0 ''
}

@test "a whole run, status 0, its last line \"42 passed, 0 failed\", passes" {
    whole_run 0 '42 passed, 0 failed' 0 ''
}

@test "a whole run, status 0, its last line \"42 passed, 0 failed, 1 skipped\" and a CR, is refused" {
    whole_run 0 '42 passed, 0 failed, 1 skipped\r' 1 'but with: 42 passed, 0 failed, 1 skipped'
}

@test "a whole run, status 0, its last line \"42 passed, 0 failed; a part run: 2 of 49 tests, 1 round\" and a CR, is refused" {
    whole_run 0 '42 passed, 0 failed; a part run: 2 of 49 tests, 1 round\r' 1 'but with: 42 passed, 0 failed; a part run'
}

@test "a whole run, status 0, its last line \"0 passed, 0 failed\" and a CR, is refused" {
    whole_run 0 '0 passed, 0 failed\r' 1 'but with: 0 passed, 0 failed'
}

@test "a whole run, status 0, its last line \"x42 passed, 0 failed\" and a CR, is refused" {
    whole_run 0 'x42 passed, 0 failed\r' 1 'but with: x42 passed'
}

@test "a whole run, status 0, its last line \"wine client error:0: write: Bad file descriptor\", is refused" {
    whole_run 0 'wine client error:0: write: Bad file descriptor' 1 'but with: wine client error'
}

@test "a whole run, status 1, its last line \"41 passed, 1 failed\" and a CR, is refused" {
    whole_run 1 '41 passed, 1 failed\r' 1 'exited 1, not 0'
}

@test "a whole run, status 1, its last line \"42 passed, 0 failed\" and a CR, is refused" {
    whole_run 1 '42 passed, 0 failed\r' 1 'exited 1, not 0'
}

@test "a whole run, status 4, its last line \"42 passed, 0 failed, 1 skipped\" and a CR, is refused" {
    whole_run 4 '42 passed, 0 failed, 1 skipped\r' 1 'exited 4, not 0'
}
