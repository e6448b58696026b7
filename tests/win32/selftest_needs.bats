#!/usr/bin/env bats
# selftest says what it lacks before any test, once: player.exe or the DLL
# missing is a refusal (status 2); a DLL Windows cannot load is one failed
# check; a DLL that crashes is a failed check naming the test and its
# exception. Every run that tests ends with its summary line.
#   WINE_SCRIPT= SELFTEST= PLAYER_PROGRAM= PLUGIN= CRASHING_PLUGIN= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"
# shellcheck source=tests/bats/selftest.bash
. "$BATS_TEST_DIRNAME/../bats/selftest.bash"

name=$(basename "$PLUGIN")
# One test that does not call the plug-in passes before the one that crashes.
filter=--part=RealBinary.TheConventionCheckCatchesStdcall:KeyTranslation.EveryRow

# The plug-in's file as each case spoils it, in the case's folder.
spoil() { # case folder
    local dll=$2/$name pe
    case $1 in
    empty) : >"$dll" ;;
    text) printf 'This is not a DLL.\r\n' >"$dll" ;;
    truncated) head -c 1024 "$PLUGIN" >"$dll" ;;
    x64)
        # The machine field of its file header says x64 (0x8664).
        cp "$PLUGIN" "$dll"
        pe=$(od -An -tu4 -j60 -N4 "$PLUGIN" | tr -d ' ')
        printf '\144\206' | dd of="$dll" bs=1 seek=$((pe + 4)) conv=notrunc 2>/dev/null
        ;;
    exe) cp "$PLAYER_PROGRAM" "$dll" ;;
    msdos)
        # An MS-DOS header alone: its pointer to a "PE" header leads to zeros.
        { printf 'MZ'; head -c 1022 /dev/zero; } >"$dll"
        printf '\100' | dd of="$dll" bs=1 seek=60 conv=notrunc 2>/dev/null
        ;;
    player-folder) mkdir "$2/player.exe" ;;
    plugin-folder) mkdir "$dll" ;;
    crashing) cp "$CRASHING_PLUGIN" "$dll" ;;
    esac
}

# needs CASE FILES STATUS WHY [SUMMARY]: selftest beside FILES (plugin,
# player, spoilt: the plug-in as CASE spoils it) exits STATUS, says WHY
# once, and, given SUMMARY, its last line starts with it; a failed check
# says the DLL's problem once.
needs() {
    local case=$1 files=$2 expected=$3 why=$4 summary=${5:-} folder=$BATS_TEST_TMPDIR/$1 file
    set -- "$SELFTEST"
    for file in $files; do
        case $file in
        plugin) set -- "$@" "$PLUGIN" ;;
        player) set -- "$@" "$PLAYER_PROGRAM" ;;
        esac
    done
    selftest_folder "$folder" "$@"
    case " $files " in *" spoilt "*) spoil "$case" "$folder" ;; esac
    case $case in *-folder) spoil "$case" "$folder" ;; esac
    run_selftest "$folder" "$filter"
    assert_failure "$expected"
    assert_equal "$(grep -cF -- "$why" <<<"$output")" 1
    [ "$expected" -ne 1 ] || assert [ "$(grep -cF -- "$name is" <<<"$output")" -le 1 ]
    [ -z "$summary" ] || assert_regex "$last" "^$summary"
}

@test "no player.exe: refused, said once" {
    needs no-player plugin 2 "selftest: there is no player.exe beside selftest.exe"
}

@test "no DLL: refused, said once" {
    needs no-plugin player 2 "selftest: there is no $name beside selftest.exe"
}

@test "an empty DLL: one failed check, said once" {
    needs empty "player spoilt" 1 "selftest: FAILED: $name is not a 32-bit Windows DLL: it is empty (0 bytes)" \
        "0 passed, 1 failed"
}

@test "a text for a DLL: one failed check, said once" {
    needs text "player spoilt" 1 \
        "selftest: FAILED: $name is not a 32-bit Windows DLL: it is no Windows module (it does not start with \"MZ\")" \
        "0 passed, 1 failed"
}

@test "a DLL cut short: one failed check, said once" {
    needs truncated "player spoilt" 1 \
        "selftest: FAILED: $name is not a 32-bit Windows DLL: it is cut short, at 1024 bytes, where its headers and sections need" \
        "0 passed, 1 failed"
}

@test "an x64 DLL: one failed check, said once" {
    needs x64 "player spoilt" 1 \
        "selftest: FAILED: $name is not a 32-bit Windows DLL: it is built for x64 (machine 0x8664), not for 32-bit x86" \
        "0 passed, 1 failed"
}

@test "a program for a DLL: one failed check, said once" {
    needs exe "player spoilt" 1 "selftest: FAILED: $name is not a 32-bit Windows DLL: it is a program, not a DLL" \
        "0 passed, 1 failed"
}

@test "an MS-DOS program for a DLL: one failed check, said once" {
    needs msdos "player spoilt" 1 \
        "selftest: FAILED: $name is not a 32-bit Windows DLL: it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)" \
        "0 passed, 1 failed"
}

@test "a folder named player.exe: refused, said once" {
    needs player-folder plugin 2 "selftest: player.exe beside selftest.exe is a folder, not the file of that name"
}

@test "a folder named as the DLL: refused, said once" {
    needs plugin-folder player 2 "selftest: $name beside selftest.exe is a folder, not the file of that name"
}

@test "a DLL that crashes: a failed check naming the test, the exception and the DLL" {
    needs crashing "player spoilt" 1 \
        "selftest: FAILED: KeyTranslation.EveryRow crashed: access violation 0xC0000005 at" \
        "1 passed, 1 failed; a part run: 2 of "
    assert_output --partial "at $name+0x"
}

# Another program in the stand-in player's place (here selftest.exe itself,
# which refuses the player's arguments and ends): the test that starts it
# fails at once, naming the file and what it did, not after waiting its
# whole bound for a window that cannot come.
@test "another program as player.exe: the test that starts it fails at once, naming it" {
    local folder=$BATS_TEST_TMPDIR/foreign-player key_class
    selftest_folder "$folder" "$SELFTEST" "$PLUGIN"
    cp "$SELFTEST" "$folder/player.exe"
    key_class=$(sed -n 's/.*kKeyWindowClass\[\] = "\(.*\)";.*/\1/p' "$BATS_TEST_DIRNAME/../../plugin/player_classes.h")
    run_selftest "$folder" --part=RealBinary.EventsReachAPlayerInAnotherProcessInOrder
    assert_failure 1
    assert_output --partial \
        "player.exe ended, with status 2, without making a window of class $key_class: is it the stand-in player of this release?"
    assert_regex "$last" '^0 passed, 1 failed'
}

# A folder whose path is past MAX_PATH (260): selftest runs there, through
# the short form of its path, or refuses at once naming the length. Wine
# starts no program from such a folder's short form: there it refuses.
@test "a folder past MAX_PATH: selftest runs there, or refuses at once naming its length" {
    local long length
    long="$BATS_TEST_TMPDIR/$(printf '%0120d' 0 | tr 0 a)/$(printf '%0120d' 0 | tr 0 b)/$(printf '%060d' 0 | tr 0 c)"
    selftest_folder "$long" "$SELFTEST" "$PLAYER_PROGRAM" "$PLUGIN"
    # As Windows writes it, on Wine's drive for the root.
    length=$(printf 'Z:%s\\player.exe' "$long" | wc -c)
    # Started by its whole path from a short folder, by Wine itself: Wine
    # makes no such folder a working folder, and on_desktop.exe, which would
    # put it on the test's own desktop, cannot start a program from it.
    run_bounded "$bound" env -C "$BATS_TEST_TMPDIR" WINE_TEST_DESKTOP= "$WINE_SCRIPT" run "$long/selftest.exe" \
        --part=KeyTranslation.EveryRow:RealBinary.EventsReachAPlayerInAnotherProcessInOrder
    last=$(last_line)
    if [ "$status" -eq 4 ]; then
        assert_equal "$last" "2 passed, 0 failed; a part run: 2 of ${last##* of }"
    else
        assert_failure 2
        assert_output --partial "selftest: the path of player.exe beside selftest.exe is $length characters long"
    fi
}
