# Sourced by the tests that run the game in an X server of their own:
#   start_xserver WORK_FOLDER [SCREEN]   starts Xvfb with one screen (default
#                                        1280x1024x24), exports DISPLAY, and
#                                        stops the server on exit
# The server picks a free display number itself and reports it once it accepts
# connections (-displayfd), so tests running side by side never race for one.
start_xserver() {
  local work=$1 screen=${2:-1280x1024x24} number=""
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xserver_pid=$!
  trap 'kill "$xserver_pid" 2>/dev/null; wait "$xserver_pid" 2>/dev/null' EXIT
  # The number is written when the server is ready; give up only if it ended.
  while kill -0 "$xserver_pid" 2>/dev/null; do
    number=$(head -n 1 "$work/display" 2>/dev/null)
    [ -n "$number" ] && [ "$(wc -l <"$work/display")" -ge 1 ] && break
    sleep 0.05
  done
  [ -n "$number" ] || { echo "FAILED: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$number"
}

# wait_for_exit PID SECONDS: true once the process has ended (false when it
# still runs after that long, which only a hung program reaches).
wait_for_exit() {
  local pid=$1 i
  for ((i = 0; i < $2 * 20; ++i)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

# window_size_within WINDOW WxH SECONDS: true once the window has that size (the
# X client in $xclient reads it); its last geometry stays in $geometry.
window_size_within() {
  local deadline=$((SECONDS + $3))
  geometry=""
  while ((SECONDS < deadline)); do
    geometry=$("$xclient" geometry "$1" 2>/dev/null) && [ "${geometry%%+*}" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# end_of_game SECONDS: waits for the game started as $pid to end (false when it
# still runs after that long), then sets rc to its exit status and clears pid
# so that the test's clean-up no longer stops it.
end_of_game() {
  wait_for_exit "$pid" "$1" || return 1
  wait "$pid"
  rc=$?
  pid=""
}

# start_game WINDOWED WIDESCREEN: starts $game in $folder with its save folder
# under $work/save and an app.ini holding those settings (and the system
# cursor); sets $save (the save folder), $pid and $win (the game's window, once
# mapped). Calls the test's fail when the window does not appear.
start_game() {
  save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
  mkdir -p "$save"
  printf '[SYSTEM]\nWindowed=%s\nWidescreen=%s\nSysCursor=1\n' "$1" "$2" >"$save/app.ini"
  export XDG_DATA_HOME="$work/save" SDL_AUDIODRIVER=dummy
  unset SDL_VIDEODRIVER
  cd "$folder" || fail "no game folder $folder"
  "$game" &
  pid=$!
  win=$("$xclient" find "Lumaris: Tidesong" 60) || fail "the game's window did not appear"
}
