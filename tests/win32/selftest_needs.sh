#!/bin/sh
# selftest says what it lacks before any test, once: player.exe or the DLL
# missing is a refusal (status 2); a DLL Windows cannot load is one failed
# check; a DLL that crashes is a failed check naming the test and its
# exception. Every run that tests ends with its summary line.
#   selftest_needs.sh WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL CRASHING_PLUGIN_DLL
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
wine=$1
selftest=$2
player=$3
plugin=$4
crashing=$5
name=$(basename "$plugin")
make_work

# The plug-in's file as each case spoils it, in $work/$case/.
spoil() { # case
    dll="$work/$1/$name"
    case $1 in
    empty) : >"$dll" ;;
    text) printf 'This is not a DLL.\r\n' >"$dll" ;;
    truncated) head -c 1024 "$plugin" >"$dll" ;;
    x64)
        # The machine field of its file header says x64 (0x8664).
        cp "$plugin" "$dll"
        pe=$(od -An -tu4 -j60 -N4 "$plugin" | tr -d ' ')
        printf '\144\206' | dd of="$dll" bs=1 seek=$((pe + 4)) conv=notrunc 2>/dev/null
        ;;
    exe) cp "$player" "$dll" ;;
    msdos)
        # An MS-DOS header alone: its pointer to a "PE" header leads to zeros.
        { printf 'MZ'; head -c 1022 /dev/zero; } >"$dll"
        printf '\100' | dd of="$dll" bs=1 seek=60 conv=notrunc 2>/dev/null
        ;;
    player-folder) mkdir "$work/$1/player.exe" ;;
    plugin-folder) mkdir "$dll" ;;
    crashing) cp "$crashing" "$dll" ;;
    esac
}

# case | files beside selftest.exe | status | the one line that says why | how the summary starts
cases="
no-player|plugin|2|selftest: there is no player.exe beside selftest.exe|
no-plugin|player|2|selftest: there is no $name beside selftest.exe|
empty|player spoilt|1|selftest: FAILED: $name is not a 32-bit Windows DLL: it is empty (0 bytes)|0 passed, 1 failed
text|player spoilt|1|selftest: FAILED: $name is not a 32-bit Windows DLL: it is no Windows module (it does not start with \"MZ\")|0 passed, 1 failed
truncated|player spoilt|1|selftest: FAILED: $name is not a 32-bit Windows DLL: it is cut short, at 1024 bytes, where its headers and sections need|0 passed, 1 failed
x64|player spoilt|1|selftest: FAILED: $name is not a 32-bit Windows DLL: it is built for x64 (machine 0x8664), not for 32-bit x86|0 passed, 1 failed
exe|player spoilt|1|selftest: FAILED: $name is not a 32-bit Windows DLL: it is a program, not a DLL|0 passed, 1 failed
msdos|player spoilt|1|selftest: FAILED: $name is not a 32-bit Windows DLL: it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)|0 passed, 1 failed
player-folder|plugin|2|selftest: player.exe beside selftest.exe is a folder, not the file of that name|
plugin-folder|player|2|selftest: $name beside selftest.exe is a folder, not the file of that name|
crashing|player spoilt|1|selftest: FAILED: KeyTranslation.EveryRow crashed: access violation 0xC0000005 at|1 passed, 1 failed; a part run: 2 of 
"
# One test that does not call the plug-in passes before the one that crashes.
filter=--part=RealBinary.TheConventionCheckCatchesStdcall:KeyTranslation.EveryRow

while IFS='|' read -r case files expected why summary; do
    [ -n "$case" ] || continue
    set -- "$selftest"
    for file in $files; do
        case $file in
        plugin) set -- "$@" "$plugin" ;;
        player) set -- "$@" "$player" ;;
        esac
    done
    selftest_folder "$work/$case" "$@"
    case " $files " in *" spoilt "*) spoil "$case" ;; esac
    case $case in *-folder) spoil "$case" ;; esac
    run_selftest "$wine" "$work/$case" "$work/out" "$filter"
    last=$(last_line "$work/out")
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "$case: still running after $bound s" "$work/out"
    elif [ "$status" -ne "$expected" ]; then
        fail "$case: exit status $status, expected $expected" "$work/out"
    elif [ "$(grep -cF "$why" "$work/out")" -ne 1 ]; then
        fail "$case: not said once: \"$why\"" "$work/out"
    elif [ "$expected" -eq 1 ] && [ "$(grep -cF "$name is" "$work/out")" -gt 1 ]; then
        fail "$case: the DLL's problem is said more than once" "$work/out"
    elif [ -n "$summary" ] && [ "${last#"$summary"}" = "$last" ]; then
        fail "$case: the last line does not start \"$summary\"" "$work/out"
    elif [ "$case" = crashing ] && ! grep -qF "at $name+0x" "$work/out"; then
        fail "$case: the crash does not name $name as where it happened" "$work/out"
    else
        ok "$case: exit $status, $(grep -F "$why" "$work/out" | cut -c1-150)"
    fi
done <<EOF_CASES
$cases
EOF_CASES

# Another program in the stand-in player's place (here selftest.exe itself,
# which refuses the player's arguments and ends): the test that starts it
# fails at once, naming the file and what it did, not after waiting its
# whole bound for a window that cannot come.
selftest_folder "$work/foreign-player" "$selftest" "$plugin"
cp "$selftest" "$work/foreign-player/player.exe"
key_class=$(sed -n 's/.*kKeyWindowClass\[\] = "\(.*\)";.*/\1/p' "$(dirname "$0")/../../plugin/player_classes.h")
why="player.exe ended, with status 2, without making a window of class $key_class: is it the stand-in player of this release?"
run_selftest "$wine" "$work/foreign-player" "$work/out" --part=RealBinary.EventsReachAPlayerInAnotherProcessInOrder
last=$(last_line "$work/out")
if [ "$status" -ne 1 ]; then
    fail "another program as player.exe: exit status $status, expected 1" "$work/out"
elif ! grep -qF "$why" "$work/out"; then
    fail "another program as player.exe: no \"$why\"" "$work/out"
elif [ "${last#"0 passed, 1 failed"}" = "$last" ]; then
    fail "another program as player.exe: the last line does not start \"0 passed, 1 failed\"" "$work/out"
else
    ok "another program as player.exe: exit 1, $(grep -oF "$why" "$work/out")"
fi

# A folder whose path is past MAX_PATH (260): selftest runs there, through
# the short form of its path, or refuses at once naming the length. Wine
# starts no program from such a folder's short form: there it refuses.
long="$work/$(printf '%0120d' 0 | tr 0 a)/$(printf '%0120d' 0 | tr 0 b)/$(printf '%060d' 0 | tr 0 c)"
selftest_folder "$long" "$selftest" "$player" "$plugin"
# As Windows writes it, on Wine's drive for the root.
length=$(printf 'Z:%s\\player.exe' "$long" | wc -c)
# Started by its whole path from a short folder, by Wine itself: Wine makes
# no such folder a working folder, and on_desktop.exe, which would put it on
# the test's own desktop, cannot start a program from it.
status=0
(cd "$work" && WINE_TEST_DESKTOP='' bounded "$bound" "selftest in the long folder" "$wine" run "$long/selftest.exe" \
    --part=KeyTranslation.EveryRow:RealBinary.EventsReachAPlayerInAnotherProcessInOrder) </dev/null >"$work/out" 2>&1 ||
    status=$?
last=$(last_line "$work/out")
if [ "$status" -eq 4 ] && [ "$last" = "2 passed, 0 failed; a part run: 2 of ${last##* of }" ]; then
    ok "a folder of $length characters: it runs there: $last"
elif [ "$status" -eq 2 ] && grep -qF "selftest: the path of player.exe beside selftest.exe is $length characters long" "$work/out"; then
    ok "a folder of $length characters: refused at once, its length named: $(grep -F 'selftest:' "$work/out" | cut -c1-110)"
else
    fail "a folder of $length characters: exit status $status, neither a run nor a refusal naming its length" "$work/out"
fi
finish
