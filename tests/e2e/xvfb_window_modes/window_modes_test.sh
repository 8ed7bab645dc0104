#!/usr/bin/env bash
# Starts the game in an X server and toggles the window mode with Alt+Enter,
# checking the window's size and picture after every switch.
#   window_modes_test.sh MODE GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
# MODE is full|window|first _ the screen's size _ the "Widescreen" setting:
#   full_1920x1080_1    the desktop-scaled mode on a wide screen: the 1024x768
#                       picture is scaled to 1440x1080 and centred (x 240..1679)
#   full_1024x768_0     full screen at the game's own size
#   window_WxH_0        starts windowed on a screen whose only display mode is
#                       not the game's size: Alt+Enter goes to the desktop-scaled
#                       mode (the picture scaled to fit and centred)
#   first_WxH_0         "Windowed" set, but a first start (no player yet) goes
#                       full screen: on such a screen, the desktop-scaled mode
set -u
[ -n "${LUMARIS_TRACE:-}" ] && set -x
mode=$1 game=$2 xclient=$3 folder=$4 work=$5
IFS=_ read -r start screen widescreen <<<"$mode"
sw=${screen%x*} sh=${screen#*x}

rm -rf "$work" && mkdir -p "$work/save"
# An X server of its own that picks a free display itself (no race between tests).
. "$(dirname "$0")/../xvfb/xserver.sh"
start_xserver "$work" "${screen}x24"

fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
colour=3070B0

# Waits until the window has the given size (the mode switch is done), then
# keeps a screenshot of it.
wait_size() {
  window_size_within "$win" "$1" 30 || fail "the window is ${geometry:-not shown}, expected $1 ($2)"
  "$xclient" shot "$win" "$work/$2.bmp" >/dev/null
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
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    [ "$(cat "$work/save/mode.txt" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the game did not switch to $1"
}

# Full screen: the 1024x768 picture scaled by the smaller of the two ratios and
# centred on the screen, black around it.
check_full_screen() {
  wait_size "$screen" "$1"
  local pw ph ox oy
  if ((sw * 768 <= sh * 1024)); then pw=$sw ph=$((sw * 768 / 1024)); else pw=$((sh * 1024 / 768)) ph=$sh; fi
  ox=$(((sw - pw) / 2)) oy=$(((sh - ph) / 2))
  # (The pointer rests at the screen's centre, and the game draws its cursor there.)
  local cx=$((ox + pw / 4)) cy=$((oy + ph / 4))
  "$xclient" probe "$win" $cx $cy $colour 8 30 || fail "$1: the picture is not shown"
  "$xclient" probe "$win" $ox $cy $colour 8 5 || fail "$1: the picture does not start at x $ox"
  "$xclient" probe "$win" $((ox + pw - 1)) $cy $colour 8 5 || fail "$1: the picture does not end at x $((ox + pw - 1))"
  "$xclient" probe "$win" $cx $oy $colour 8 5 || fail "$1: the picture does not start at y $oy"
  "$xclient" probe "$win" $cx $((oy + ph - 1)) $colour 8 5 || fail "$1: the picture does not end at y $((oy + ph - 1))"
  if ((ox > 1)); then
    "$xclient" probe "$win" $((ox - 2)) $cy 000000 8 5 || fail "$1: the left strip is not black"
    "$xclient" probe "$win" $((ox + pw + 1)) $cy 000000 8 5 || fail "$1: the right strip is not black"
  fi
  if ((oy > 1)); then
    "$xclient" probe "$win" $cx $((oy - 2)) 000000 8 5 || fail "$1: the top strip is not black"
    "$xclient" probe "$win" $cx $((oy + ph + 1)) 000000 8 5 || fail "$1: the bottom strip is not black"
  fi
}

check_window() {
  wait_size 1024x768 "$1"
  "$xclient" probe "$win" 8 8 $colour 8 30 || fail "$1: the windowed picture is not shown"
  "$xclient" probe "$win" 1015 759 $colour 8 5 || fail "$1: the windowed picture is not whole"
}

save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
mkdir -p "$save"
windowed=1
[ "$start" = full ] && windowed=0
printf '[SYSTEM]\nWindowed=%s\nWidescreen=%s\nSysCursor=1\n' "$windowed" "$widescreen" > "$save/app.ini"

export XDG_DATA_HOME="$work/save"
export SDL_AUDIODRIVER=dummy
# The test's game chooses a window in its first screen when asked (see GameInit.lua).
[ "$start" = window ] && export WINDOW_MODES_PLAY_WINDOWED=1
unset SDL_VIDEODRIVER
cd "$folder" || fail "no game folder $folder"
"$game" & pid=$!

win=$("$xclient" find "Lumaris: Tidesong" 30) || fail "the game's window did not appear"
if [ "$start" != window ]; then
  check_full_screen start
  toggle
  wait_mode windowed
  release_alt
  check_window windowed
else
  check_window start
fi
# The custom cursor is drawn by the game at the mouse, from its hot spot (the
# window has the focus: an unfocused game stops drawing after a second).
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 600 300 || fail "xdotool could not move the mouse"
"$xclient" probe "$win" 608 308 FF0000 8 30 || fail "the custom cursor is not drawn at the mouse"
"$xclient" probe "$win" 596 296 $colour 8 5 || fail "the custom cursor is not placed by its hot spot"
toggle
wait_mode full
release_alt
check_full_screen full
if [ "$start" = window ]; then
  toggle
  wait_mode windowed
  release_alt
  check_window back
  final=1
else
  final=0
fi

"$xclient" close "$win" || fail "the close request was not sent"
end_of_game 30 || fail "the game did not end after the close request"
[ "$rc" = 0 ] || fail "the game ended with exit code $rc"
grep -q "^Windowed=$final" "$save/app.ini" || fail "app.ini does not keep the window mode"
grep -q '^Widescreen='"$widescreen" "$save/app.ini" || fail "app.ini lost the scaled-mode setting"
grep -qF "Error:</FONT>" "$save/Log.html" && fail "Log.html has Error rows"
echo "window modes ($mode) passed: $work"
