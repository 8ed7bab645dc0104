#!/usr/bin/env bash
# The same game as the runner test "entity_input", run by the real program in an
# X server and driven by real input (xdotool): the script must see the same
# events, so the screen shows the same three squares.
#   xvfb_input.sh GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
set -u
game=$1 xclient=$2 folder=$3 work=$4
rm -rf "$work" && mkdir -p "$work/save"
. "$(dirname "$0")/../xvfb/xserver.sh"
# A first start is full screen: at the game's own size, so that window and game
# coordinates are the same.
start_xserver "$work" 1024x768x24
fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
command -v xdotool >/dev/null || fail "xdotool is missing (run tools/setup.sh)"
export XDG_DATA_HOME="$work/save" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
cd "$folder" || fail "no game folder $folder"
"$game" & pid=$!
win=$("$xclient" find "Lumaris: Tidesong" 60) || fail "the game's window did not appear"
# Input is sent only once its target is ready: the window (mapped, see "find")
# has the keyboard focus, and the pointer has arrived, which the script shows by
# moving its follower there.
xdotool windowfocus --sync "$win" || fail "xdotool windowfocus"
xdotool mousemove --window "$win" --sync 600 400 || fail "xdotool mousemove"
"$xclient" probe "$win" 600 400 FF0000 8 60 || fail "the follower did not follow the real mouse"
xdotool click 1 || fail "xdotool click"
"$xclient" probe "$win" 100 100 00FF00 8 60 || fail "the click did not reach the script"
xdotool key a || fail "xdotool key"
"$xclient" probe "$win" 200 100 0000FF 8 60 || fail "the key A did not reach the script"
"$xclient" probe "$win" 300 100 000000 8 2 || fail "unexpected drawing"
"$xclient" close "$win"
wait_for_exit "$pid" 60 || fail "the game did not end after the close request"
wait "$pid"; pid=""
grep -qF "Error:</FONT>" "$work/save/QVR Game Studios/Lumaris - Tidesong/SE/Log.html" && fail "Log.html has Error rows"
echo "xvfb input test passed"
