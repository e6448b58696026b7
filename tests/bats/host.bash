# shellcheck shell=bash
# shellcheck disable=SC2154 # helper.bash's $player, bats' $output
# The host tests' helpers, loaded after helper.bash: a bounded run of the
# host, judged as every host run is, and a player the host can see.
#   WINE_SCRIPT= HOST= PLUGIN= PLAYER_PROGRAM= (the environment)

# host_run STATUS TEXT ARG...: the host with the args, bounded at 30 s,
# standard input from $input: it exits STATUS, prints TEXT (in a line), one
# summary at most, and passes (status 0) only with the summary as its last
# line, never with a status alone.
host_run() {
    local expected=$1 text=$2
    shift 2
    run_bounded 30 "$WINE_SCRIPT" run "$HOST" "$@"
    assert_status "$expected"
    assert_output --partial "$text"
    assert_summary 'host: [0-9]* events; '
}

# start_seen_player LOG: start_player, and then a host run on the case's
# desktop that must see the player's windows. Under load, on a Wine
# session's fresh desktop, a player that has logged "ready" can stay out of
# every host's sight (FindWindow finds neither window), where one started
# again is seen at once: such a player is ended and started again, three
# starts at most. Fails the case when none is seen.
start_seen_player() {
    local try seen=$BATS_TEST_TMPDIR/seen.out
    printf 'focus\n' >"$BATS_TEST_TMPDIR/seen.script"
    for try in 1 2 3; do
        start_player "$1"
        timeout --foreground -k 2 30 "$WINE_SCRIPT" run "$HOST" "$PLUGIN" "$BATS_TEST_TMPDIR/seen.script" \
            </dev/null >"$seen" 2>&1 || :
        if grep -q '^line 1: focus: ' "$seen" && ! grep -q 'so to the host the player is not running' "$seen"; then
            return 0
        fi
        echo "# start $try: the player logged \"ready\", but a host on its desktop does not see its windows" >&3
        stop_background "$player"
    done
    fail "the stand-in player was started three times, and no host on its desktop saw its windows"
}

# assert_lines TEXT...: each TEXT a whole line of the run's output; a TEXT
# after "re:" a basic regular expression for a whole line (grep -x).
assert_lines() {
    local text
    for text in "$@"; do
        case $text in
        re:*) grep -qx -- "${text#re:}" <<<"$output" ;;
        *) grep -qxF -- "$text" <<<"$output" ;;
        esac || fail "$(batslib_print_kv_single_or_multi 8 line "$text" output "$output" |
            batslib_decorate "no such line in the output")"
    done
}

# assert_host STATUS SUMMARY TEXT...: the host's run exited STATUS, its last
# line is SUMMARY, its one summary, and each TEXT is a line of it
# (assert_lines).
assert_host() {
    assert_status "$1"
    assert_summary 'host: [0-9]* events;' "$2"
    shift 2
    assert_lines "$@"
}
