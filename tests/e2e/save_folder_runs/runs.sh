#!/usr/bin/env bash
# Six runs of the game on one save folder:
# - "app.ini" is copied from the game folder once; later runs use the save
#   folder's copy even after the game folder's file changed;
# - the close box writes the window mode into that copy;
# - Log.html keeps the last four earlier runs plus the current one.
#   runs.sh RUNNER GAME_SOURCE WORK
set -u
runner=$1 src=$2 work=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/game" || exit 1
cp -r "$src/data" "$work/game/"
printf '[SYSTEM]\nSoundVolume=0.25\nMarker=first\n' > "$work/game/app.ini"
echo "1 close" > "$work/close.txt"
save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
for run in 1 2 3 4 5 6; do
  "$runner" --game "$work/game" --frames 5 --save-root "$work/save" --input "$work/close.txt" >/dev/null ||
    fail "run $run failed"
  if [ "$run" = 1 ]; then
    printf '[SYSTEM]\nWindowed=0\nMarker=second\n' > "$work/game/app.ini"
  fi
done
grep -q '^Marker=first' "$save/app.ini" || fail "the save folder's app.ini was replaced: $(cat "$save/app.ini")"
grep -qE '^Windowed=[01]$' "$save/app.ini" || fail "the window mode was not written: $(cat "$save/app.ini")"
blocks=$(grep -o 'Computername: ' "$save/Log.html" | wc -l)
[ "$blocks" = 5 ] || fail "Log.html holds $blocks run blocks, expected 5"
tail -c 70 "$save/Log.html" | grep -qF '</TBODY></TABLE></FONT><FONT color="#999999"></P></FONT></body></html>' ||
  fail "Log.html does not end with its footer"
[ "$(grep -c '<html>' "$save/Log.html")" = 1 ] || fail "Log.html holds more than one head"
echo "save folder runs passed"
