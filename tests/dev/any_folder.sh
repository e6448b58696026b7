#!/bin/sh
# ./dev works in any folder: the copy given lies in a folder whose path holds
# spaces, letters beyond ASCII and what a shell would run. A demo that cannot
# be met fails; the words ./dev does not take are refused with its usage;
# nothing a command starts holds the folder's lock.
#   any_folder.sh COPY
# shellcheck disable=SC2016 # the scripts of the shells the checks start
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
copy=$1
make_work

# The checks run in the copy (check_command runs its command where it is).
cd "$copy" || exit 1

case "$copy" in
*' '*) ;;
*) fail "the copy's path holds no space: $copy" ;;
esac
check_command "./dev help" 0 "./dev demo" 10 ./dev help
if [ "$(tail -c 1 "$work/out" | od -An -c | tr -d ' ')" = '\n' ]; then
    ok "... and ends with a line end"
else
    fail "... and does not end with a line end" "$work/out"
fi
check_command "./dev demo" 0 "demo: every event had the answer" 240 ./dev demo
check_command "... through the Wine wrapper's own status" 0 "wine: no session" 10 build/win32/wine/wine status
# The demo's build is kept, headers and all: Ninja reads the dependency
# files written in this folder, so the next build builds nothing. The
# compiler cache writes them with relative paths, so the plug-in's objects
# are compiled again without it: those files are the compiler's own, made
# readable by cmake/relative_deps.sh.
if ninja -C build/win32 -t clean remotebridge >"$work/out" 2>&1 &&
    CCACHE_DISABLE=1 ninja -C build/win32 remotebridge >>"$work/out" 2>&1 &&
    ninja -C build/win32 -n remotebridge host player >"$work/out" 2>&1 && grep -qx 'ninja: no work to do.' "$work/out" &&
    ninja -C build/win32 -t deps >"$work/deps" 2>&1 && grep -q '^    \(\.\./\)*plugin/player_classes\.h$' "$work/deps"; then
    ok "... and a second build builds nothing, each header of the plug-in a dependency"
else
    cat "$work/deps" >>"$work/out"
    fail "... and a second build is not nothing, or the plug-in's headers are not its dependencies" "$work/out"
fi

# The Wine wrapper, on the prefix the demo made. Each case runs in a shell
# (its first word the wrapper), bounded; what it printed must hold TEXT.
wine="$copy/build/win32/wine/wine"
# The wineservers of the copy's prefix, as "PID COMMAND" lines.
servers() {
    processes_in "$copy/build/win32/wine" | grep wineserver
}
#   name | expected status | text | shell script
wine_cases='a stop by a child of the session'"'"'s owner ends it|0|wine: no session|"$0" start && timeout 20 "$0" stop && "$0" status
a stop given a word it does not take|2|usage: |"$0" stop --now
a program under WINEDEBUG=+all is quiet|0|WINEDEBUG is -all|"$0" start && WINEDEBUG=+all "$0" run cmd /c echo WINEDEBUG is %WINEDEBUG% 2>&1; "$0" stop'
while IFS='|' read -r name expected text script; do
    check_command "$name" "$expected" "$text" 60 sh -c "$script" "$wine"
done <<EOF_WINE
$wine_cases
EOF_WINE
# (The last case's output: a line from cmd, none from Wine.)
[ "$(grep -c . "$work/out")" -le 1 ] || fail "... and yet it wrote Wine's own lines" "$work/out"

# stop --force from outside ends a session whose owner lives, server and all.
# shellcheck disable=SC2016 # expanded by the holder
setsid sh -c '"$0" start && : >"$1" && exec sleep 60' "$wine" "$work/held" </dev/null >/dev/null 2>&1 &
holder=$!
tries=0
until [ -e "$work/held" ] || [ "$tries" -gt 600 ] || ! kill -0 "$holder" 2>/dev/null; do
    tries=$((tries + 1))
    sleep 0.1
done
[ -e "$work/held" ] || fail "the holder's session did not start within 60 s"
check_command "stop --force from outside" 0 "wine: no session" 30 sh -c '"$0" stop --force && "$0" status' "$wine"
kill "$holder" 2>/dev/null
left=$(servers)
[ -z "$left" ] || fail "... its wineserver still runs: $left"

# A session whose owner has exited: status says so, and the next start ends
# its server before it starts its own.
# (Started by a shell that then exits: that shell is the session's owner.)
check_command "a session's start" 0 "" 60 sh -c '"$0" start' "$wine"
check_command "a session left by an owner that exited" 0 "which has exited; the next start ends it" 20 "$wine" status
stale=$(servers | awk '{ print $1 }')
[ -n "$stale" ] || fail "... it left no wineserver to end"
check_command "... the next start" 0 "wine: ending the session left by process" 60 sh -c '"$0" start && "$0" stop' "$wine"
for pid in $stale; do
    ! kill -0 "$pid" 2>/dev/null || fail "... its wineserver $pid still runs"
done

# A demo whose script asks for what the plug-in does not do: its verdict is
# the script's, not the run's.
printf 'key 37\nexpect received +Z -Z\n' >"$work/unmet.script"
check_command "a demo whose script cannot be met" 1 "demo: FAILED (status 1): see above the lines marked NOT MET" 120 \
    env DEMO_SCRIPT="$work/unmet.script" ./dev demo
if ! grep -q 'NOT MET: expect received +Z -Z' "$work/out" || grep -q 'every event had the answer' "$work/out"; then
    fail "... its NOT MET line is missing, or it says every event had the answer" "$work/out"
fi

# A character a tool of the build cannot take is refused at the start, with
# status 2, naming it, before anything is made: ./dev's own files in a
# folder so named. (Wine's are refused only for what runs Windows programs.)
newline='
'
for character in '"' "\\" ';' "$newline" '*' '?' ':' '|' '<' '>'; do
    odd="$work/odd/a${character}b"
    # What ./dev reads before it builds: itself, its shell library and
    # commands, and the plug-in's name.
    mkdir -p "$odd/shell" "$odd/commands" "$odd/plugin"
    cp "$copy/dev" "$odd/"
    cp "$copy/shell/"*.sh "$odd/shell/"
    cp "$copy/commands/"*.sh "$odd/commands/"
    cp "$copy/plugin/CMakeLists.txt" "$odd/plugin/"
    said="the project folder's path holds $character, which"
    # Named in the report in words where echo would read it.
    case "$character" in
    "$newline") name="a line end" said="the project folder's path holds a control character" ;;
    "\\") name="a backslash" ;;
    *) name=$character ;;
    esac
    check_command "a folder with $name" 2 "$said" 10 env -C "$odd" ./dev demo &&
        { [ ! -e "$odd/build" ] || fail "a folder with $name: refused, yet it made build/"; }
done
check_command "a folder with * is no matter to fuzz, which runs no Windows program" 2 \
    'SECONDS is a whole number' 10 env -C "$work/odd/a*b" ./dev fuzz 0

# Where ./dev cannot write, or what it cannot run, ends it with status 1 and
# one line that names what and where, before anything is built: the tree
# read-only, TMPDIR full, a program of its packages not on PATH. Each is
# made by a script that runs the command so, in a mount namespace of its own
# where it mounts something.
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
for program in /usr/bin/*; do
    [ "$program" = /usr/bin/cmake ] || ln -sf "$program" "$bin/"
done
PATH=$bin exec "$@"
EOF_NO_CMAKE
chmod +x "$work/read-only" "$work/full-tmpdir" "$work/no-cmake"
#   name | text | command
unmet='a read-only tree|re:dev: cannot write in the project folder, .*/build: Read-only file system|read-only ./dev demo
a full TMPDIR|re:dev: TMPDIR, .*/small-tmp, is full: 0 MB free, .*|full-tmpdir ./dev test native
cmake not on PATH|re:dev: test runs cmake, not found on PATH (.*/bin), .*|no-cmake ./dev test native'
check_match=line
while IFS='|' read -r name text words_run; do
    # shellcheck disable=SC2086 # the command's words, split as written
    check_command "$name" 1 "$text" 20 "$work/"$words_run
    if grep -v '^dev: ' "$work/out" >"$work/raw"; then
        fail "$name: a line not of ./dev's own" "$work/raw"
    elif [ "$(grep -vc '^dev: note: ' "$work/out")" -ne 1 ]; then
        fail "$name: not one line" "$work/out"
    else
        ok "... one line, and nothing else but the note"
    fi
done <<EOF_UNMET
$unmet
EOF_UNMET
check_match=part

# What ./dev refuses, with its usage and status 2, before it takes the
# folder: commands planted in the copy show that a name holding / or
# starting with . would otherwise run.
mkdir -p "$copy/commands/sub"
for planted in "$copy/commands/.hidden.sh" "$copy/commands/sub/probe.sh"; do
    printf '# Packages:\necho "the planted command ran"\n' >"$planted"
done
#   name | expected status | text | command
words='no command|2|usage: ./dev COMMAND|./dev
an unknown command|2|usage: ./dev COMMAND|./dev nosuch
a command name holding /|2|usage: ./dev COMMAND|./dev sub/probe
a command name starting with .|2|usage: ./dev COMMAND|./dev .hidden
help with a word|2|usage: ./dev COMMAND|./dev help demo
a word demo does not take|2|dev: usage:|./dev demo --fast
DEMO_SECONDS not a number|2|DEMO_SECONDS is a whole number from 1 to 3600, not "9s"|env DEMO_SECONDS=9s ./dev demo
fuzz for no time|2|SECONDS is a whole number from 1 to 604800, not "0"|./dev fuzz 0
fuzz for a time with a sign|2|SECONDS is a whole number from 1 to 604800, not "+5"|./dev fuzz +5
test repeated a number of times with a sign|2|--repeat takes a whole number from 1 to 1000, not "+5"|./dev test --repeat +5
FUZZ_MAX_LEN not a number|2|FUZZ_MAX_LEN is a whole number from 1 to 1048576, not "abc"|env FUZZ_MAX_LEN=abc ./dev fuzz 2
FUZZ_WORKERS with a leading zero|2|FUZZ_WORKERS is a whole number from 1 to 256, not "08"|env FUZZ_WORKERS=08 ./dev fuzz 2'
while IFS='|' read -r name expected text words_run; do
    # shellcheck disable=SC2086 # the command's words, split as written
    check_command "$name" "$expected" "$text" 20 $words_run
    ! grep -q "the planted command ran" "$work/out" || fail "$name: the planted command ran" "$work/out"
done <<EOF_WORDS
$words
EOF_WORDS
rm -rf "$copy/commands/.hidden.sh" "$copy/commands/sub"
# Parts are named whole and once each, refused before anything is built: an
# empty name once ran nothing and said "all tests passed", two names in one
# word were taken for a part, and a part named twice built its tree twice at
# once.
check_command "./dev test given an empty part name" 2 'dev: test: no part named ""' 20 ./dev test ''
check_command "./dev test given two parts in one word" 2 'dev: test: no part named "win32 win32-clang"' 20 \
    ./dev test 'win32 win32-clang'
check_command "./dev test given a part twice" 2 'dev: test: the part "native" is named twice' 20 \
    ./dev test native win32 native

# Nothing a command starts holds the folder's lock: a planted command lists
# the descriptors of a program it runs.
cat >"$copy/commands/probe.sh" <<'EOF_PROBE'
# Usage: ./dev probe   (planted by a check)
# Packages:
sh -c 'for fd in /proc/$$/fd/*; do readlink "$fd" || true; done'
EOF_PROBE
check_command "a command's program" 0 "/dev/null" 20 ./dev probe
if grep -q 'dev\.lock' "$work/out"; then
    fail "... holds build/dev.lock" "$work/out"
else
    ok "... holds no descriptor of build/dev.lock"
fi
rm -f "$copy/commands/probe.sh"

# A command that fills TMPDIR while it runs, and fails: by its end what it
# wrote there is gone, and ./dev still names TMPDIR as what filled up.
cat >"$copy/commands/probe.sh" <<'EOF_PROBE'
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
check_command "a command that fills TMPDIR and fails" 1 "dev: probe: TMPDIR, $work/roomy-tmp, filled up while it ran" 20 \
    "$work/roomy-tmpdir" ./dev probe
rm -f "$copy/commands/probe.sh"
finish
