#!/usr/bin/env bash
# Starts the sample game in an X server with a wide screen (1920x1080) and the
# "Widescreen" setting: the scaled full screen shows the 1024x768 picture scaled
# to 1440x1080 (x 240 to 1679) in a content area as wide as the screen. The
# sample's side strips fill the content area beside the picture (nothing of the
# scene shows there, nor black); Alt+Enter switches to a window and back, and
# the game's answer to the switch writes no Error row.
#   sample_wide_test.sh GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
set -u
[ -n "${LUMARIS_TRACE:-}" ] && set -x
game=$1 xclient=$2 folder=$3 work=$4

rm -rf "$work" && mkdir -p "$work/save"
. "$(dirname "$0")/xserver.sh"
start_xserver "$work" 1920x1080x24

fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

start_game 0 1

# The strips' deep blue (their middle rows), left and right of the picture, at
# the top (where the gull flies in and out), in the middle and at the bottom.
check_strips() {
  local x y
  for x in 20 200 1720 1900; do
    "$xclient" probe "$win" $x 540 122A4C 8 30 || fail "$1: no strip at ($x, 540)"
  done
  for x in 120 1800; do
    "$xclient" probe "$win" $x 160 0C1B38 8 5 || fail "$1: no strip at ($x, 160)"
    "$xclient" probe "$win" $x 1000 183B63 8 5 || fail "$1: no strip at ($x, 1000)"
  done
}
check_strips "full screen"
"$xclient" shot "$win" "$work/wide.bmp" >/dev/null

# Alt+Enter (Alt held until the switch is seen): a 1024x768 window, then full
# screen again.
toggle() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown alt key Return || fail "xdotool could not send Alt+Enter"
  window_size_within "$win" "$1" 30 || fail "the window is ${geometry:-not shown}, expected $1"
  xdotool keyup alt
}
toggle 1024x768
toggle 1920x1080
check_strips "full screen again"

"$xclient" close "$win" || fail "the close request was not sent"
end_of_game 60 || fail "the game did not end after the close request"
[ "$rc" = 0 ] || fail "the game ended with exit code $rc"
grep -c "full screen: " "$save/Log.html" | grep -qx 2 || fail "the game did not answer both switches"
grep -qF "Error:</FONT>" "$save/Log.html" && fail "Log.html has Error rows: $(grep -A2 'Error:</FONT>' "$save/Log.html")"
echo "sample on a wide screen passed: $work/wide.bmp"
