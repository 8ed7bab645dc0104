#!/usr/bin/env bash
# A test X client makes a window (the "parent"); the game started with
# --parent-window shows its 1024x768 screen inside it at its top-left corner,
# takes the parent's size when it is resized (the new area black, the picture
# unscaled), and ends on its close request. Then: a parent that does not exist,
# and an argument that is no window id.
#   parent_window_test.sh GAME_BINARY XCLIENT GAME_FOLDER WORK_FOLDER
set -u
[ -n "${LUMARIS_TRACE:-}" ] && set -x
game=$1 xclient=$2 folder=$3 work=$4

rm -rf "$work" && mkdir -p "$work/save"
. "$(dirname "$0")/../xvfb/xserver.sh"
start_xserver "$work"
fail() { echo "FAILED: $*" >&2; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }
colour=3070B0 parent_colour=00A000

# Waits until the window has the given geometry (WxH+X+Y in its parent).
wait_geometry() {
  local geometry="" deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    geometry=$("$xclient" geometry "$1" 2>/dev/null) && [ "$geometry" = "$2" ] && return 0
    sleep 0.1
  done
  fail "the game's window is ${geometry:-gone}, expected $2 ($3)"
}

save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
export XDG_DATA_HOME="$work/save" SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
cd "$folder" || fail "no game folder $folder"

# The parent: another program's window, kept while its input is open.
exec 4> >(exec "$xclient" window "Host program" 1100 800 $parent_colour > "$work/parent.id")
for _ in $(seq 1 300); do [ -s "$work/parent.id" ] && break; sleep 0.1; done
parent=$(cat "$work/parent.id")
[ -n "$parent" ] || fail "the parent window did not appear"

"$game" --parent-window "$parent" & pid=$!
child=$("$xclient" child "$parent" 60) || fail "the game's window did not appear inside the parent"
[ "$("$xclient" find "Lumaris: Tidesong" 5)" = "$child" ] || fail "the game's window is not the parent's child"
wait_geometry "$child" 1024x768+0+0 "at the start"
"$xclient" probe "$child" 8 8 $colour 8 60 || fail "the game's picture is not shown in the parent"
"$xclient" probe "$child" 1015 759 $colour 8 5 || fail "the game's picture is not whole"
"$xclient" probe "$parent" 1050 780 $parent_colour 8 5 || fail "the parent's own area beside the game is covered"

"$xclient" resize "$parent" 1200 900 || fail "the parent was not resized"
wait_geometry "$child" 1200x900+0+0 "after the parent grew"
"$xclient" probe "$child" 1100 850 000000 8 30 || fail "the new area is not black"
"$xclient" probe "$child" 1015 759 $colour 8 5 || fail "the picture moved or was scaled when the parent grew"
"$xclient" resize "$parent" 800 600 || fail "the parent was not resized"
wait_geometry "$child" 800x600+0+0 "after the parent shrank"
"$xclient" probe "$child" 790 590 $colour 8 30 || fail "the picture is not shown after the parent shrank"

"$xclient" close "$child" || fail "the close request was not sent"
end_of_game 30 || fail "the game did not end after the close request"
[ "$rc" = 0 ] || fail "the game ended with exit code $rc"
grep -qxF -- "----HINT: LUX is destroyed." "$save/app.log" || fail "app.log lacks the shut-down"
grep -qF "Error:</FONT>" "$save/Log.html" && fail "Log.html has Error rows"

# A parent window that does not exist: the start fails, with the reason in the
# log and in a message box, which the player closes.
"$game" --parent-window 0x7ffffff & pid=$!
box=$("$xclient" find "Error" 60) || fail "no message box about the missing parent"
"$xclient" close "$box" || fail "the close request was not sent to the message box"
end_of_game 30 || fail "the game did not end after its message box was closed"
[ "$rc" = 1 ] || fail "a start without its parent window ended with exit code $rc"
grep -qF "the parent window 0x7ffffff does not exist" "$save/app.log" || fail "app.log does not say that the parent is missing"

# An argument that is no window id: refused at once.
"$game" --parent-window nonsense 2>"$work/stderr.txt"
rc=$?
[ "$rc" = 2 ] || fail "a bad window id ended with exit code $rc"
grep -qF -- '--parent-window takes an X window id' "$work/stderr.txt" || fail "standard error does not say what is wrong"
exec 4>&-
echo "parent window passed: $work"
