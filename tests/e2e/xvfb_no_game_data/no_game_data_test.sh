#!/usr/bin/env bash
# Starts the game in an empty folder under an X server: a message box names the
# missing files, the same text goes to standard error and the logs, no game
# window opens, and closing the box ends the program with a non-zero status.
# With "term", a SIGTERM ends the program instead, box and all.
#   no_game_data_test.sh GAME_BINARY XCLIENT WORK_FOLDER [close|term]
set -u
[ -n "${LUMARIS_TRACE:-}" ] && set -x
game=$1 xclient=$2 work=$3 ending=${4:-close}

rm -rf "$work" && mkdir -p "$work/save" "$work/empty"
. "$(dirname "$0")/../xvfb/xserver.sh"
start_xserver "$work"
fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }

export XDG_DATA_HOME="$work/save" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
cd "$work/empty" || fail "no empty folder"
"$game" 2>"$work/stderr.txt" & pid=$!

box=$("$xclient" find "Lumaris: Tidesong" 60) || fail "no message box appeared"
geometry=$("$xclient" geometry "$box") || fail "the message box went away"
case $geometry in
  1024x768+*|1280x1024+*) fail "the game opened its window ($geometry) instead of saying that its data is missing" ;;
esac
missing='"data/Scripts/Constants.lua", "data/Scripts/GameInit.lua" and "data/Resource/main.res" are missing.'
# The box waits for the player; the program goes on only when it is closed.
kill -0 "$pid" 2>/dev/null || fail "the game ended while its message box was shown"
if [ "$ending" = term ]; then
  kill -TERM "$pid" || fail "SIGTERM was not sent"
  end_of_game 30 || fail "the game did not end after SIGTERM while its message box was shown"
  # The server lets the box's window go once it sees its client gone.
  for ((i = 0; i < 300; ++i)); do
    "$xclient" find "Lumaris: Tidesong" 0 >/dev/null 2>&1 || break
    sleep 0.1
  done
  "$xclient" find "Lumaris: Tidesong" 0 >/dev/null 2>&1 && fail "the message box stayed after the game ended"
else
  "$xclient" close "$box" || fail "the close request was not sent"
  end_of_game 30 || fail "the game did not end after its message box was closed"
fi
[ "$rc" != 0 ] || fail "the game ended with exit status 0"
grep -qF "No game data in $work/empty: $missing" "$work/stderr.txt" || fail "standard error does not say what is missing: $(cat "$work/stderr.txt")"
save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
grep -qF "ERORR: No game data in $work/empty: $missing" "$save/app.log" || fail "app.log does not say what is missing"
[ "$(grep -c "Error:</FONT>" "$save/Log.html")" = 1 ] || fail "Log.html has not exactly one Error row"
grep -qF "</STRONG></FONT>No game data in $work/empty: &quot;data/Scripts/Constants.lua&quot;" "$save/Log.html" ||
  fail "Log.html has no row saying what is missing"
grep -q '^Mode: ' "$save/app.log" && fail "a graphics device was started"
echo "no game data ($ending) passed: $work"
