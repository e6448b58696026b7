#!/usr/bin/env bats
# What ./dev refuses at its start, in any folder: the copy given lies in a
# folder whose path holds spaces, letters beyond ASCII and what a shell would
# run. A folder whose name a tool of the build cannot take, a tree it cannot
# write, a full TMPDIR, a program not on PATH and the words it does not take
# each end it with one line, before it takes the folder or builds; nothing a
# command starts holds the folder's lock, and a TMPDIR that fills up while a
# command runs is named. None of it builds: beside any_folder.bats, in a copy
# of its own.
#   COPY= (the environment: a copy of the project, run.sh's)
# shellcheck disable=SC2016 # the scripts of the shells the cases start
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

newline='
'

setup() {
    # The cases' ./dev runs in the copy.
    cd "$COPY" || return 1
    work=$BATS_TEST_TMPDIR
}

teardown() {
    # What a case planted in the copy's commands goes with it.
    rm -rf "$COPY/commands/.hidden.sh" "$COPY/commands/sub" "$COPY/commands/probe.sh"
    # shellcheck disable=SC2086 # one word a process
    stop_background $background
}

# odd_folder CHARACTER SAID: ./dev's own files in a folder whose name holds
# CHARACTER, which a tool of the build cannot take: refused at the start,
# with status 2, saying SAID, before anything is made. What ./dev reads
# before it builds: itself, its shell library and commands, and the
# plug-in's name. (Wine's are refused only for what runs Windows programs.)
odd_folder() {
    local odd="$work/odd/a${1}b"
    mkdir -p "$odd/shell" "$odd/commands" "$odd/plugin"
    cp "$COPY/dev" "$odd/"
    cp "$COPY/shell/"*.sh "$odd/shell/"
    cp "$COPY/commands/"*.sh "$odd/commands/"
    cp "$COPY/plugin/CMakeLists.txt" "$odd/plugin/"
    local said="the project folder's path holds $1, which"
    dev_case 2 "${2:-$said}" 10 env -C "$odd" ./dev demo
    [ ! -e "$odd/build" ] || fail "refused, yet it made build/"
}

@test "a folder with a double quote" { odd_folder '"'; }
@test "a folder with a backslash" { odd_folder "\\"; }
@test "a folder with a semicolon" { odd_folder ';'; }
@test "a folder with a line end" { odd_folder "$newline" "the project folder's path holds a control character"; }
@test "a folder with an asterisk" { odd_folder '*'; }
@test "a folder with a question mark" { odd_folder '?'; }
@test "a folder with a colon" { odd_folder ':'; }
@test "a folder with a bar" { odd_folder '|'; }
@test "a folder with a less-than sign" { odd_folder '<'; }
@test "a folder with a greater-than sign" { odd_folder '>'; }

@test "a folder with an asterisk is no matter to fuzz, which runs no Windows program" {
    mkdir -p "$work/odd/a*b/shell" "$work/odd/a*b/commands" "$work/odd/a*b/plugin"
    cp "$COPY/dev" "$work/odd/a*b/"
    cp "$COPY/shell/"*.sh "$work/odd/a*b/shell/"
    cp "$COPY/commands/"*.sh "$work/odd/a*b/commands/"
    cp "$COPY/plugin/CMakeLists.txt" "$work/odd/a*b/plugin/"
    dev_case 2 'SECONDS is a whole number' 10 env -C "$work/odd/a*b" ./dev fuzz 0
}

# Where ./dev cannot write, or what it cannot run, ends it with status 1 and
# one line that names what and where, before anything is built: the tree
# read-only, TMPDIR full, a program of its packages not on PATH. Each is
# made by a script that runs the command so, in a mount namespace of its own
# where it mounts something.
unmet_scripts() {
    cat >"$work/read-only" <<'EOF_READ_ONLY'
#!/bin/sh
# The project folder read-only.
exec unshare --mount sh -c 'mount --bind . . && mount -o remount,ro,bind . . && cd "$PWD" && exec "$@"' sh "$@"
EOF_READ_ONLY
    cat >"$work/full-tmpdir" <<'EOF_FULL'
#!/bin/sh
# TMPDIR a full file system of 1 MB.
mkdir -p "$(dirname "$0")/small-tmp"
exec unshare --mount sh -c 'mount -t tmpfs -o size=1m tmpfs "$0" && { head -c 2000000 /dev/zero >"$0/fill" 2>/dev/null; TMPDIR=$0 exec "$@"; }' \
    "$(dirname "$0")/small-tmp" "$@"
EOF_FULL
    cat >"$work/no-cmake" <<'EOF_NO_CMAKE'
#!/bin/sh
# PATH with every program of /usr/bin but cmake (/bin is /usr/bin here).
bin=$(dirname "$0")/bin
mkdir -p "$bin"
ln -sf /usr/bin/* "$bin/" && rm -f "$bin/cmake" || exit
PATH=$bin exec "$@"
EOF_NO_CMAKE
    chmod +x "$work/read-only" "$work/full-tmpdir" "$work/no-cmake"
}

# unmet_case REGEX SCRIPT WORD...: ./dev, run by SCRIPT, exits 1 with a whole
# line that REGEX (extended) matches.
unmet_case() {
    local regex=$1 script=$2
    shift 2
    unmet_scripts
    run_bounded 20 "$work/$script" "$@"
    assert_status 1
    assert_line --regexp "^$regex\$"
}

# one_line OUTPUT: the run said one line, all its lines ./dev's own, but
# its note.
one_line() {
    if printf '%s\n' "$1" | grep -v '^dev: ' >"$work/raw"; then
        fail "$(batslib_decorate "a line not of ./dev's own" <"$work/raw")"
    fi
    [ "$(printf '%s\n' "$1" | grep -vc '^dev: note: ')" -eq 1 ] ||
        fail "$(batslib_print_kv_single_or_multi 8 output "$1" | batslib_decorate "not one line")"
}

read_only='dev: cannot write in the project folder, .*/build: Read-only file system'
full_tmpdir='dev: TMPDIR, .*/small-tmp, is full: 0 MB free, .*'
no_cmake='dev: test runs cmake, not found on PATH \(.*/bin\), .*'
@test "a read-only tree" { unmet_case "$read_only" read-only ./dev demo; }
@test "... one line, and nothing else but the note: a read-only tree" { unmet_case "$read_only" read-only ./dev demo; one_line "$output"; }
@test "a full TMPDIR" { unmet_case "$full_tmpdir" full-tmpdir ./dev test native; }
@test "... one line, and nothing else but the note: a full TMPDIR" { unmet_case "$full_tmpdir" full-tmpdir ./dev test native; one_line "$output"; }
@test "cmake not on PATH" { unmet_case "$no_cmake" no-cmake ./dev test native; }
@test "... one line, and nothing else but the note: cmake not on PATH" { unmet_case "$no_cmake" no-cmake ./dev test native; one_line "$output"; }

# word_case STATUS TEXT COMMAND...: what ./dev refuses, with its usage and
# STATUS, before it takes the folder: commands planted in the copy show that
# a name holding / or starting with . would otherwise run.
word_case() {
    local planted
    mkdir -p "$COPY/commands/sub"
    for planted in "$COPY/commands/.hidden.sh" "$COPY/commands/sub/probe.sh"; do
        printf '# Packages:\necho "the planted command ran"\n' >"$planted"
    done
    dev_case "$1" "$2" 20 "${@:3}"
    refute_output --partial "the planted command ran"
}

@test "no command" { word_case 2 "usage: ./dev COMMAND" ./dev; }
@test "an unknown command" { word_case 2 "usage: ./dev COMMAND" ./dev nosuch; }
@test "a command name holding /" { word_case 2 "usage: ./dev COMMAND" ./dev sub/probe; }
@test "a command name starting with ." { word_case 2 "usage: ./dev COMMAND" ./dev .hidden; }
@test "help with a word" { word_case 2 "usage: ./dev COMMAND" ./dev help demo; }
@test "a word demo does not take" { word_case 2 "dev: usage:" ./dev demo --fast; }
@test "DEMO_SECONDS not a number" { word_case 2 'DEMO_SECONDS is a whole number from 1 to 3600, not "9s"' env DEMO_SECONDS=9s ./dev demo; }
@test "fuzz for no time" { word_case 2 'SECONDS is a whole number from 1 to 604800, not "0"' ./dev fuzz 0; }
@test "fuzz for a time with a sign" { word_case 2 'SECONDS is a whole number from 1 to 604800, not "+5"' ./dev fuzz +5; }
@test "test repeated a number of times with a sign" { word_case 2 '--repeat takes a whole number from 1 to 1000, not "+5"' ./dev test --repeat +5; }
@test "FUZZ_MAX_LEN not a number" { word_case 2 'FUZZ_MAX_LEN is a whole number from 1 to 1048576, not "abc"' env FUZZ_MAX_LEN=abc ./dev fuzz 2; }
@test "FUZZ_WORKERS with a leading zero" { word_case 2 'FUZZ_WORKERS is a whole number from 1 to 256, not "08"' env FUZZ_WORKERS=08 ./dev fuzz 2; }

# Parts are named whole and once each, refused before anything is built: an
# empty name once ran nothing and said "all tests passed", two names in one
# word were taken for a part, and a part named twice built its tree twice at
# once.
@test "./dev test given an empty part name" {
    dev_case 2 'dev: test: no part named ""' 20 ./dev test ''
}

@test "./dev test given two parts in one word" {
    dev_case 2 'dev: test: no part named "win32 win32-clang"' 20 ./dev test 'win32 win32-clang'
}

@test "./dev test given a part twice" {
    dev_case 2 'dev: test: the part "native" is named twice' 20 ./dev test native win32 native
}

# Nothing a command starts holds the folder's lock: a planted command lists
# the descriptors of a program it runs.
plant_probe() {
    cat >"$COPY/commands/probe.sh" <<'EOF_PROBE'
# Usage: ./dev probe   (planted by a check)
# Packages:
sh -c 'for fd in /proc/$$/fd/*; do readlink "$fd" || true; done'
EOF_PROBE
}

@test "a command's program" {
    plant_probe
    dev_case 0 "/dev/null" 20 ./dev probe
}

@test "... holds no descriptor of build/dev.lock" {
    plant_probe
    dev_case 0 "/dev/null" 20 ./dev probe
    refute_output --partial 'dev.lock'
}

# A command that fills TMPDIR while it runs, and fails: by its end what it
# wrote there is gone, and ./dev still names TMPDIR as what filled up.
@test "a command that fills TMPDIR and fails" {
    cat >"$COPY/commands/probe.sh" <<'EOF_PROBE'
# Usage: ./dev probe   (planted by a check)
# Packages:
head -c 200000000 /dev/zero >"$TMPDIR/fill" 2>/dev/null || true
sleep 2
rm -f "$TMPDIR/fill"
exit 1
EOF_PROBE
    cat >"$work/roomy-tmpdir" <<'EOF_ROOMY'
#!/bin/sh
# TMPDIR a file system of 101 MB, room enough for ./dev to start in.
mkdir -p "$(dirname "$0")/roomy-tmp"
exec unshare --mount sh -c 'mount -t tmpfs -o size=101m tmpfs "$0" && TMPDIR=$0 exec "$@"' "$(dirname "$0")/roomy-tmp" "$@"
EOF_ROOMY
    chmod +x "$work/roomy-tmpdir"
    dev_case 1 "dev: probe: TMPDIR, $work/roomy-tmp, filled up while it ran" 20 "$work/roomy-tmpdir" ./dev probe
}
