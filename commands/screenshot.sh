# Usage: ./dev screenshot            docs/screenshot.png: the stand-in player and the About box on a virtual X display
# Packages: build win32 screenshot
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev, after shell/library.sh. The stand-in player and the host simulator run under
# Xvfb, in the build tree's Wine prefix for X11 (the wrapper's --graphics
# x11); the picture is saved only once the player's log shows every key
# pressed, and without time stamps, so that the same picture is the same
# bytes.

[ $# -eq 0 ] || bad_usage
tree_files win32
build win32 remotebridge host player
shots=build/win32/screenshot
rm -rf "$shots"
mkdir -p "$shots" docs
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 800x560x24 -nolisten tcp >"$shots/xvfb.log" 2>&1 &
xvfb=$!
at_exit 'kill "$xvfb"'
export DISPLAY="$display"
tries=0
until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || die "screenshot: Xvfb did not start on $display; see $shots/xvfb.log"
    kill -0 "$xvfb" 2>/dev/null || die "screenshot: Xvfb ended; see $shots/xvfb.log"
    sleep 0.1
done
# Every call of the wrapper below is in its prefix for X11.
export WINE_GRAPHICS=x11 WINE_DESKTOP=800x560
# Registered first: an interrupt during the start leaves no session.
at_exit '"$tree_wine" stop'
"$tree_wine" start
# A font set of its own: Wine's own fonts (Tahoma for the frames and the
# About box, System for the key window, Marlett for the frame buttons), in
# the prefix's Fonts folder, where Wine finds them by the names the programs
# ask for. Left to the machine's fonts, Wine would pick the nearest of
# whatever is installed, and each machine would draw another picture.
fonts=$("$tree_wine" run winepath -u 'C:\windows\Fonts' 2>/dev/null) || fonts=""
if [ -z "$fonts" ] || [ ! -d "$fonts" ]; then
    die "screenshot: the Wine prefix has no Fonts folder (winepath said \"$fonts\")"
fi
cp /usr/share/wine/fonts/* "$fonts/" || die "screenshot: cannot copy Wine's fonts (package fonts-wine) to $fonts"

log="$shots/player.log"
start_player "$tree_wine" "$tree_bin/$PLAYER_EXE" "$log" 2>"$shots/player.out" ||
    die "screenshot: the stand-in player did not start; see $shots/player.out"
printf 'key 37\nkey 23\nkey 25 2\nkey 25 0\nkey 39\nfunction 0\nabout\n' >"$shots/keys.script"
"$tree_wine" run "$tree_bin/$HOST_EXE" --player-log "$log" "$tree_bin/$PLUGIN_DLL" "$shots/keys.script" \
    </dev/null >"$shots/host.out" 2>&1 &
host=$!
at_exit 'kill "$host"'
wait_for_log "$log" 'key up V' 300 ||
    die "screenshot: the player never received the keys; see $shots/host.out"
expected="key down X|key up X|key down B|key up B|key down Up|key up Up|key down V|key up V"
got=$(grep '^key ' "$log" | cut -d' ' -f1-3 | tr '\n' '|' | sed 's/|$//')
[ "$got" = "$expected" ] || die "screenshot: the player received \"$got\", not \"$expected\""
tries=0
until about=$(xdotool search --name '^About$' 2>/dev/null | head -n 1) && [ -n "$about" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || die "screenshot: the About box never appeared; see $shots/host.out"
    sleep 0.2
done
sleep 1
# Same pixels, same bytes: no time stamps or other chunks that vary.
import -window root "$shots/screen.png"
# The host goes on once the box is closed, as a person would (Enter): the
# picture counts only if the host then went through to its summary.
xdotool key --window "$about" Return >/dev/null 2>&1 || true
wait_gone "$host" 100 ||
    die "screenshot: the host simulator did not end within 10 s of closing the About box; see $shots/host.out"
grep -q '^host: 7 events; ' "$shots/host.out" ||
    die "screenshot: the host simulator ended without its summary \"host: 7 events; ...\"; see $shots/host.out"
convert "$shots/screen.png" -strip -define png:exclude-chunks=date,time docs/screenshot.png
echo "dev: screenshot: docs/screenshot.png ($(grep -c '^key ' "$log") key messages in the player's log)"
