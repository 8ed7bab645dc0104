#!/usr/bin/env bash
# The game program ends with the code of a script's os.exit, after the end of
# the game in order (the finalizer of a value the script holds writes its row,
# and Log.html ends whole).
#   program_exit_test.sh GAME_BINARY GAME_FOLDER WORK_FOLDER
set -u
game=$1 folder=$2 work=$3
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# case: SCRIPT_EXIT_AT | exit status | a row Log.html holds
while IFS='|' read -r at want row; do
  rm -rf "$work/$at" && mkdir -p "$work/$at"
  (cd "$folder" && XDG_DATA_HOME="$work/$at" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SCRIPT_EXIT_AT=$at \
    timeout 60 "$game" >"$work/$at/out.txt" 2>&1)
  rc=$?
  [ "$rc" = "$want" ] || fail "$at: exit status $rc, expected $want: $(tail -5 "$work/$at/out.txt")"
  log=$(find "$work/$at" -name Log.html | head -1)
  if [ -z "$log" ]; then
    fail "$at: no Log.html"
    continue
  fi
  grep -qF -- "$row" "$log" || fail "$at: Log.html lacks: $row"
  tail -c 200 "$log" | grep -q '</body></html>$' || fail "$at: Log.html does not end with its footer"
done <<'CASES'
timer|3|Lua: the finalizer (screen) ran as the game ended
false|1|Lua: the finalizer (log) ran as the game ended
constants|12|A script called os.exit(12) at data/Scripts/Constants.lua:4: the script is stopped, and the game ends in order with exit code 12
CASES
[ "$failed" = 0 ] && echo "program exit codes passed"
exit "$failed"
