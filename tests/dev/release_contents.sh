#!/bin/sh
# The release checker (release/contents.sh) on a release zip just built, and
# on copies of it each given one fault: the zip passes, each copy is refused
# for its fault by name. Then the comparison of two zips that
# ./dev release --check makes: a zip and its copy are the same, a zip and a
# changed one differ, with where.
#   release_contents.sh ZIP VERSION EPOCH FOLDER
# (EPOCH: the commit's time; FOLDER: where the zip was built)
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=shell/library.sh
. "$here/../../shell/library.sh"
# shellcheck source=release/contents.sh
. "$here/../../release/contents.sh"
zip=$1 version=$2 epoch=$3 folder=$4
make_work

# expect NAME STATUS TEXT COMMAND...: COMMAND's status and one line of its
# output.
expect() {
    name=$1 expected=$2 text=$3
    shift 3
    got=0
    "$@" >"$work/out" 2>&1 || got=$?
    if [ "$got" -ne "$expected" ]; then
        fail "$name: status $got, expected $expected" "$work/out"
    elif [ -n "$text" ] && ! grep -qF -- "$text" "$work/out"; then
        fail "$name: no \"$text\" in what it said" "$work/out"
    else
        ok "$name${text:+: $(grep -F -- "$text" "$work/out" | head -n 1 | sed "s|$work/||")}"
    fi
}

# A copy of the zip with one fault: FAULT's function changes the unpacked
# files in $files (as the zip had them: mode 0644, the commit's time), and
# they are zipped again as the builder zips them, in the order of $order.
# The unchanged copy is compared with the release byte for byte; a copy with
# a fault is zipped at the quickest level (zip -9 took 0.4 s a copy, -1
# 0.05 s), which none of the checker's checks reads.
faulty() { # fault
    files=$work/$1
    rm -rf "$files"
    mkdir -p "$files"
    unzip -qq "$zip" -d "$files"
    chmod 0644 "$files"/*
    touch -d "@$epoch" "$files"/*
    order=$release_promised
    late=""
    "$1"
    # Files rewritten by the fault keep the commit's time, but for the fault
    # that is the time.
    touch -d "@$epoch" "$files"/*
    eval "$late"
    rm -f "$work/$1.zip"
    level=-1
    [ "$1" != unchanged ] || level=-9
    # shellcheck disable=SC2086 # one word a file
    (cd "$files" && TZ=UTC LC_ALL=C zip -X -D -q "$level" "../$1.zip" $order)
    echo "$work/$1.zip"
}

unchanged() { :; }
without_selftest() { order=$(echo "$order" | sed 's/ selftest.exe//'); }
without_sums() { order=$(echo "$order" | sed 's/ SHA256SUMS//'); }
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
# A commit of an odd second, whatever this one's: a zip keeps its time to
# the even second above, and only an odd one shows which way it went.
odd_epoch=1700000001
# shellcheck disable=SC2016 # run by faulty, after its touch
at_an_odd_second() { late='touch -d "@$odd_epoch" "$files"/*'; }
# A later time than the commit's: the build's own clock.
# shellcheck disable=SC2016 # run by faulty, after its touch
another_time() { late='touch -d "@$((epoch + 3600))" "$files/player.exe"'; }
# The fault planted after the sums are written: the sums still match.
redo_sums() { (cd "$files" && sha256sum README.txt host.exe player.exe remotebridge.dll selftest.exe >SHA256SUMS); }
readme_in_lf_summed() {
    readme_in_lf
    redo_sums
}
# As a compiler would write a source file's path down, were it not told to
# write it relative (a file name, __FILE__, debug information).
with_the_folder() {
    printf '%s/plugin/handle_key.cpp' "$folder" >>"$files/selftest.exe"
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

expect "the release built" 0 "" release_contents "$zip" "$version" "$epoch" "$folder"
expect "the same, unzipped and zipped again" 0 "" release_contents "$(faulty unchanged)" "$version" "$epoch" "$folder"
expect "... the bytes of the release" 0 "" same_zips "$zip" "$work/unchanged.zip"

# fault        what release_contents says of it
while read -r fault text; do
    expect "a zip $(echo "$fault" | tr _ ' ')" 1 "$text" \
        release_contents "$(faulty "$fault")" "$version" "$epoch" "$folder"
done <<EOF
without_selftest holds "README.txt SHA256SUMS host.exe player.exe remotebridge.dll", not the promised
without_sums no SHA256SUMS
with_a_new_file holds "README.txt SHA256SUMS host.exe player.exe remotebridge.dll selftest.exe notes.txt"
in_another_order in that order
readme_not_summed SHA256SUMS covers "host.exe player.exe remotebridge.dll selftest.exe", not every other file
a_wrong_sum SHA256SUMS does not verify: host.exe: FAILED
readme_in_lf_summed lines end in LF alone, not CR LF
readme_without_its_last_line_end_summed README.txt: its last line has no line end
another_version_summed README.txt: no line "Version $version"
an_executable host.exe (-rwxr-xr-x, unx,
with_the_folder the build folder's path $folder is in selftest.exe
another_time player.exe (-rw-r--r--, unx, $(TZ=UTC date -d "@$((epoch + 3600 + 1))" +%Y%m%d.%H)
EOF
expect "the release checked as another version" 1 "README.txt: no line \"Version 9.9.9\"" \
    release_contents "$zip" 9.9.9 "$epoch"
expect "the release checked against another commit's time" 1 "or not at the commit's time" \
    release_contents "$zip" "$version" "$((epoch - 2))"
expect "a zip made at an odd second, checked against it" 0 "" \
    release_contents "$(faulty at_an_odd_second)" "$version" "$odd_epoch" "$folder"
expect "... and against the second before it" 1 "or not at the commit's time" \
    release_contents "$work/at_an_odd_second.zip" "$version" "$((odd_epoch - 1))"
expect "a file that is no zip" 1 "not a zip that unzip reads" \
    release_contents "$here/release_contents.sh" "$version" "$epoch" "$folder"

expect "the release and a copy" 0 "" same_zips "$zip" "$work/unchanged.zip"
expect "the release and one whose README differs" 1 "README.txt: first difference at byte" \
    same_zips "$zip" "$work/readme_in_lf_summed.zip"
expect "... the zip's own first difference" 1 "the zip: first difference at byte" \
    same_zips "$zip" "$work/readme_in_lf_summed.zip"
expect "the release and one without selftest.exe" 1 "selftest.exe: in the first zip alone" same_zips "$zip" "$work/without_selftest.zip"

# What the release check sees of its builds: files of two modes show two
# umasks; ./dev's line of what it cleared names each variable set.
: >"$work/built-700" && chmod 0700 "$work/built-700"
: >"$work/built-755" && chmod 0755 "$work/built-755"
cp -p "$work/built-755" "$work/built-755-again"
echo "dev: note: cleared from the environment, since each would change a test run or a build: CXXFLAGS GTEST_FILTER" \
    >"$work/cleared.log"
# The unpacked release after selftest ran there: as unpacked, with a file or
# a folder left behind, with a file gone.
for folder_left in as_unpacked a_file_left a_folder_left a_file_gone; do
    mkdir "$work/$folder_left"
    unzip -qq "$zip" -d "$work/$folder_left"
done
: >"$work/a_file_left/selftest.log"
mkdir -p "$work/a_folder_left/tmp" && : >"$work/a_folder_left/tmp/x"
rm "$work/a_file_gone/player.exe"
# trimmed TEXT: TEXT without the spaces that align a table's columns.
trimmed() { printf '%s' "$1" | sed 's/^ *//; s/ *$//'; }
# what | status | text | the function and its arguments (in $work)
while IFS='|' read -r what status text call; do
    # shellcheck disable=SC2086 # one word an argument
    expect "$(trimmed "$what")" "$(trimmed "$status")" "$(trimmed "$text")" $call
done <<EOF
builds under two umasks                  | 0 |                                       | other_umask $work/built-755 $work/built-700
builds under the same umask              | 1 | both builds wrote their files mode 755 | other_umask $work/built-755 $work/built-755-again
a build's file missing                   | 1 | cannot read the mode of               | other_umask $work/built-755 $work/missing
./dev named each variable set            | 0 |                                       | cleared_by_dev $work/cleared.log CXXFLAGS GTEST_FILTER
./dev did not name one                   | 1 | ./dev did not say it cleared CFLAGS   | cleared_by_dev $work/cleared.log CXXFLAGS CFLAGS
./dev cleared nothing                    | 1 | (it cleared: nothing)                 | cleared_by_dev $work/built-755 GTEST_FILTER
selftest left the release as unpacked    | 0 |                                       | left_as_unpacked $work/as_unpacked
selftest left a file behind              | 1 | holding "README.txt SHA256SUMS host.exe player.exe remotebridge.dll selftest.exe selftest.log", not | left_as_unpacked $work/a_file_left
selftest left a folder behind            | 1 | selftest.exe tmp tmp/x                | left_as_unpacked $work/a_folder_left
selftest took a file away                | 1 | holding "README.txt SHA256SUMS host.exe remotebridge.dll selftest.exe", not | left_as_unpacked $work/a_file_gone
EOF

# What selftest.exe must answer: beside a running player its refusal, status
# 2 and no other; alone, a whole run that passed: status 0 and the last line
# "N passed, 0 failed", no more.
# status | text
while IFS='|' read -r status text; do
    expect "selftest beside a player, status $status" "$((status != 2))" "$text" refused_beside_player "$status"
done <<EOF
2|
0|exited 0, not 2
1|exited 1, not 2
4|exited 4, not 2
EOF
# status | its last line (\r: a CR) | verdict | text
while IFS='|' read -r status last verdict text; do
    printf 'first line\r\n%b\n' "$last" >"$work/selftest.log"
    expect "a whole run, status $status, last line \"$last\"" "$verdict" "$text" passed_whole_run "$status" "$work/selftest.log"
done <<'EOF'
0|42 passed, 0 failed\r|0|
0|42 passed, 0 failed|0|
0|42 passed, 0 failed, 1 skipped\r|1|but with: 42 passed, 0 failed, 1 skipped
0|42 passed, 0 failed; a part run: 2 of 49 tests, 1 round\r|1|but with: 42 passed, 0 failed; a part run
0|0 passed, 0 failed\r|1|but with: 0 passed, 0 failed
0|x42 passed, 0 failed\r|1|but with: x42 passed
0|wine client error:0: write: Bad file descriptor|1|but with: wine client error
1|41 passed, 1 failed\r|1|exited 1, not 0
1|42 passed, 0 failed\r|1|exited 1, not 0
4|42 passed, 0 failed, 1 skipped\r|1|exited 4, not 0
EOF
finish
