#!/usr/bin/env bash
# Starts the game full screen in an X server and toggles the window mode with
# Alt+Enter, checking the window's size and picture after every switch.
#   window_modes_test.sh scaled|full GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
# scaled: a 1920x1080 screen, the desktop-scaled mode: the 1024x768 picture is
#         scaled to 1440x1080 and centred (x 240..1679), black to either side.
# full:   a 1024x768 screen, full screen at the game's own size.
set -u
[ -n "${LUMARIS_TRACE:-}" ] && set -x
mode=$1 game=$2 xclient=$3 folder=$4 work=$5

rm -rf "$work" && mkdir -p "$work/save"
screen=1920x1080x24
[ "$mode" = full ] && screen=1024x768x24
# An X server of its own that picks a free display itself (no race between tests).
. "$(dirname "$0")/../xvfb/xserver.sh"
start_xserver "$work" "$screen"

fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
colour=3070B0

# Waits until the window has the given size (the mode switch is done).
wait_size() {
  local want=$1 size=""
  for _ in $(seq 1 300); do
    size=$("$xclient" shot "$win" "$work/$2.bmp" 2>/dev/null) && [ "$size" = "$want" ] && return 0
    sleep 0.1
  done
  fail "the window is ${size:-not shown}, expected $want ($2)"
}

# Alt+Enter as a player types it: Alt is held while Enter goes down and stays
# held until the switch is seen (the game reads Alt's state in the frame that
# sees Enter go down).
toggle() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown alt key Return || fail "xdotool could not send Alt+Enter"
}
release_alt() { xdotool keyup alt; }
# Waits until the game reports the switch to the mode (its FullScreenChange
# callback writes it into the save root).
wait_mode() {
  for _ in $(seq 1 300); do
    [ "$(cat "$work/save/mode.txt" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the game did not switch to $1"
}

check_full_screen() {
  if [ "$mode" = scaled ]; then
    wait_size 1920x1080 "$1"
    "$xclient" probe "$win" 700 540 $colour 8 30 || fail "$1: the picture is not shown"
    "$xclient" probe "$win" 240 540 $colour 8 5 || fail "$1: the picture does not start at x 240"
    "$xclient" probe "$win" 1679 540 $colour 8 5 || fail "$1: the picture does not end at x 1679"
    "$xclient" probe "$win" 100 540 000000 8 5 || fail "$1: the left strip is not black"
    "$xclient" probe "$win" 238 540 000000 8 5 || fail "$1: the left strip does not reach x 238"
    "$xclient" probe "$win" 1681 540 000000 8 5 || fail "$1: the right strip does not start at x 1681"
    "$xclient" probe "$win" 1900 540 000000 8 5 || fail "$1: the right strip is not black"
  else
    wait_size 1024x768 "$1"
    "$xclient" probe "$win" 4 4 $colour 8 30 || fail "$1: the picture does not fill the screen"
    "$xclient" probe "$win" 300 200 $colour 8 5 || fail "$1: the picture does not fill the screen"
    "$xclient" probe "$win" 1019 763 $colour 8 5 || fail "$1: the picture does not fill the screen"
  fi
}

save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
mkdir -p "$save"
widescreen=1
[ "$mode" = full ] && widescreen=0
printf '[SYSTEM]\nWindowed=0\nWidescreen=%s\nSysCursor=1\n' "$widescreen" > "$save/app.ini"

export XDG_DATA_HOME="$work/save"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
cd "$folder" || fail "no game folder $folder"
"$game" & pid=$!

win=$("$xclient" find "Lumaris: Tidesong" 30) || fail "the game's window did not appear"
check_full_screen start
toggle
wait_mode windowed
release_alt
wait_size 1024x768 windowed
"$xclient" probe "$win" 8 8 $colour 8 30 || fail "the windowed picture is not shown"
# The custom cursor is drawn by the game at the mouse, from its hot spot (the
# window has the focus: an unfocused game stops drawing after a second).
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 600 300 || fail "xdotool could not move the mouse"
"$xclient" probe "$win" 608 308 FF0000 8 30 || fail "the custom cursor is not drawn at the mouse"
"$xclient" probe "$win" 596 296 $colour 8 5 || fail "the custom cursor is not placed by its hot spot"
toggle
wait_mode full
release_alt
check_full_screen back

"$xclient" close "$win" || fail "the close request was not sent"
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the game did not end after the close request"
wait "$pid"
rc=$?
pid=""
[ "$rc" = 0 ] || fail "the game ended with exit code $rc"
grep -q '^Windowed=0' "$save/app.ini" || fail "app.ini does not keep the full-screen mode"
grep -q '^Widescreen='"$widescreen" "$save/app.ini" || fail "app.ini lost the scaled-mode setting"
grep -qF "Error:</FONT>" "$save/Log.html" && fail "Log.html has Error rows"
echo "window modes ($mode) passed: $work"
