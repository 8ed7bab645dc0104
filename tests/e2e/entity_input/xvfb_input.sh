#!/usr/bin/env bash
# The same game as the runner test "entity_input", run by the real program in an
# X server and driven by real input (xdotool): the script must see the same
# events, so the screen shows the same three squares.
#   xvfb_input.sh GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
set -u
game=$1 xclient=$2 folder=$3 work=$4
if [ "${LUMARIS_XVFB_INNER:-}" != 1 ]; then
  rm -rf "$work" && mkdir -p "$work/save"
  export LUMARIS_XVFB_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
command -v xdotool >/dev/null || fail "xdotool is missing (run tools/setup.sh)"
export XDG_DATA_HOME="$work/save" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
cd "$folder" || fail "no game folder $folder"
"$game" & pid=$!
win=$("$xclient" find "Lumaris: Tidesong" 30) || fail "the game's window did not appear"
sleep 1
xdotool mousemove --window "$win" 600 400 || fail "xdotool mousemove"
"$xclient" probe "$win" 600 400 FF0000 8 10 || fail "the follower did not follow the real mouse"
xdotool click 1 || fail "xdotool click"
"$xclient" probe "$win" 100 100 00FF00 8 10 || fail "the click did not reach the script"
xdotool key a || fail "xdotool key"
"$xclient" probe "$win" 200 100 0000FF 8 10 || fail "the key A did not reach the script"
"$xclient" probe "$win" 300 100 000000 8 2 || fail "unexpected drawing"
"$xclient" close "$win"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end after the close request"
wait "$pid"; pid=""
grep -qF "Error:</FONT>" "$work/save/QVR Game Studios/Lumaris - Tidesong/SE/Log.html" && fail "Log.html has Error rows"
echo "xvfb input test passed"
