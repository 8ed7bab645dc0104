#!/usr/bin/env bash
# Starts the game windowed in an X server, gives the keyboard focus to another
# window, waits until the game's frames have stopped, then asks it to quit: the
# game must save and end at once, without the focus coming back.
#   unfocused_quit_test.sh close|sigterm GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
set -u
[ -n "${LUMARIS_TRACE:-}" ] && set -x
request=$1 game=$2 xclient=$3 folder=$4 work=$5

rm -rf "$work" && mkdir -p "$work/save"
. "$(dirname "$0")/../xvfb/xserver.sh"
start_xserver "$work"
fail() {
  echo "FAILED: $*" >&2
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "${other:-}" ] && kill "$other" 2>/dev/null
  exit 1
}
# Whether the game's script writes the marker file within TRIES tenths of a second.
marker_within() {
  for _ in $(seq 1 "$2"); do
    [ -f "$work/save/$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended before \"$1\""
    sleep 0.1
  done
  return 1
}
# Waits until the game's script has written the marker file.
wait_marker() {
  marker_within "$1" 600 || fail "the game did not reach \"$1\""
}

start_game 1 0
wait_marker started
# Another program's window takes the keyboard focus from the game.
exec 4> >(exec "$xclient" window "Another program" 200 150 00A000 > "$work/other.id")
other=$!
for _ in $(seq 1 300); do [ -s "$work/other.id" ] && break; sleep 0.1; done
[ -s "$work/other.id" ] || fail "the other window did not appear"
# The game must have had the focus to lose it. A focus given while the game's
# window is still being shown anew (the script leaves the first start's full
# screen) can be gone before the game sees it, and then no loss follows: the two
# focus changes are made again until the game reports the loss ("lost").
for attempt in $(seq 1 10); do
  xdotool windowfocus --sync "$win" || fail "xdotool could not focus the game"
  xdotool windowfocus --sync "$(cat "$work/other.id")" || fail "xdotool could not focus the other window"
  marker_within lost 30 && break
done
[ -f "$work/save/lost" ] || fail "the game did not report the focus loss"
# The game's frames run for a second after the focus loss, then stop.
wait_marker asleep

case $request in
  close) "$xclient" close "$win" || fail "the close request was not sent" ;;
  sigterm) kill -TERM "$pid" || fail "the signal was not sent" ;;
esac
end_of_game 30 || fail "the game did not end after the $request request while another window had the focus"
exec 4>&-  # the other window's program ends with its input
[ "$rc" = 0 ] || fail "the game ended with exit code $rc"
grep -q '^Windowed=1' "$save/app.ini" || fail "app.ini does not keep the window mode"
grep -qF 'Quitter' "$save/data/users.xml" || fail "the players were not saved"
grep -qxF -- "----HINT: LUX is destroyed." "$save/app.log" || fail "app.log lacks the shut-down"
grep -qF "Error:</FONT>" "$save/Log.html" && fail "Log.html has Error rows"
echo "unfocused quit ($request) passed: $work"
