#!/usr/bin/env bash
# Starts the real game program in an X server (Xvfb), finds its window, takes a
# screenshot showing the sample's title screen, closes the window through its
# close request (WM_DELETE_WINDOW) and checks the save folder. A first start (no
# player yet) is full screen: on this 1280x1024 screen, whose only display mode
# is its own size, the desktop-scaled mode (the picture scaled by 1.25 to
# 1280x960, 32 pixels from the top).
#   xvfb_test.sh GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
set -u
game=$1 xclient=$2 folder=$3 work=$4

rm -rf "$work" && mkdir -p "$work/save"
. "$(dirname "$0")/../xvfb/xserver.sh"
start_xserver "$work"

fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

export XDG_DATA_HOME="$work/save"
export SDL_AUDIODRIVER=dummy   # machines under test have no sound card
unset SDL_VIDEODRIVER
cd "$folder" || fail "no game folder $folder"
"$game" & pid=$!

win=$("$xclient" find "Lumaris: Tidesong" 60) || fail "the game's window did not appear"
# The sample's first screen: the title's backdrop at (512, 300) and its "Play"
# button at (420, 372) of the game's screen.
"$xclient" probe "$win" 640 407 132F57 8 60 || fail "the title screen's backdrop is not shown"
"$xclient" probe "$win" 525 497 286E8C 8 60 || fail "the title screen's Play button is not shown"
"$xclient" probe "$win" 640 16 000000 8 5 || fail "the strip above the picture is not black"
# The window's icon is the game's data/Texture/Icon.png: 64 x 64, its moon at (44, 18).
icon=$("$xclient" icon "$win" 44 18) || fail "the window has no icon"
[ "$icon" = "64x64 FFF5E6AA" ] || fail "the window's icon is $icon, expected 64x64 FFF5E6AA"
size=$("$xclient" shot "$win" "$work/first-frame.bmp") || fail "no screenshot"
[ "$size" = "1280x1024" ] || fail "the window is $size, expected 1280x1024"
"$xclient" close "$win" || fail "the close request was not sent"

end_of_game 60 || fail "the game did not end after the close request"
[ "$rc" = 0 ] || fail "the game ended with exit code $rc"

save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
for f in app.ini app.log Log.html; do
  [ -f "$save/$f" ] || fail "the save folder lacks $f"
done
for line in "----HINT: LUX is created." "----HINT: AudioManager is created." "----HINT: Audio device is created." \
            "----HINT: EntityManager is created." "----HINT: EntityManager is destroyed (0)." \
            "----HINT: AudioManager is destroyed (0)." "----HINT: LUX is destroyed."; do
  grep -qxF -- "$line" "$save/app.log" || fail "app.log lacks: $line"
done
# The worker that loaded the GL driver while the game started did so, and ended.
grep -qxF "GL driver loaded ahead: yes" "$save/app.log" || fail "app.log lacks: GL driver loaded ahead: yes"
grep -q '^Windowed=0' "$save/app.ini" || fail "app.ini does not keep the window mode"
for row in "LUX is created." "AudioManager is created." "Audio device is created." "EntityManager is created." \
           "EntityManager is destroyed: 0" "LUX is destroyed."; do
  grep -qF -- "Info:</FONT>" "$save/Log.html" && grep -qF -- "</FONT>$row" "$save/Log.html" || fail "Log.html lacks the row: $row"
done
grep -qF "Error:</FONT>" "$save/Log.html" && fail "Log.html has Error rows"
echo "xvfb test passed: $work/first-frame.bmp"
