#!/usr/bin/env bats
# A crash ends what crashed within seconds, says so, and leaves no player
# behind.
#   WINE_SCRIPT= HOST= CRASHING_PLUGIN= CRASH_PROBE= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

# Seconds, not minutes, with room for a loaded machine.
bound=30

@test "the host names a plug-in's crash by its module and offset, its summary last" {
    input=$BATS_TEST_TMPDIR/in
    printf 'key 37\nexpect answer 1\n' >"$input"
    run_bounded "$bound" "$WINE_SCRIPT" run "$HOST" "$CRASHING_PLUGIN"
    assert_failure 1
    assert_line --regexp '^line 1: the plug-in crashed in HandleKey: access violation 0xC0000005 at crashing_plugin\.dll\+0x[0-9A-F]*$'
    assert_summary 'host: [0-9]* events; ' 'host: 1 events; 0 of 0 expectations met; 0 bad lines'
}

@test "a crashing test program fails within its bound, having started its player" {
    run_bounded "$bound" "$WINE_SCRIPT" run "$CRASH_PROBE" --with-player
    assert_failure
    assert_output --partial 'the player is running'
}

# After the crash above: soon, no window of the player's class is left.
@test "the crashed program's player ends with it" {
    input=$BATS_TEST_TMPDIR/in
    printf 'focus\n' >"$input"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        run_bounded "$bound" "$WINE_SCRIPT" run "$HOST" "$CRASHING_PLUGIN"
        [[ $output != *'the player is not running'* ]] || return 0
        sleep 0.5
    done
    assert_output --partial 'the player is not running'
}
