# Sourced by the test scripts: the stand-in player in the Wine session, for
# as long as the script runs.
#   start_player WINE PLAYER_EXE LOG   starts it and waits for its "ready";
#                                      $player is its process, which the
#                                      script's exit trap ends

start_player() {
    "$1" run "$2" --log "$3" </dev/null >/dev/null 2>&1 &
    player=$!
    tries=0
    until grep -qs '^ready' "$3"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "FAIL  the stand-in player did not start within 20 s"
            exit 1
        fi
        sleep 0.1
    done
}
