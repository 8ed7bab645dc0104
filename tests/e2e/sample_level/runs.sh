#!/usr/bin/env bash
# Two starts of the sample game on one save folder.
#   first:  Play; two finds; the key from the beach into the inventory, taken
#           and used on the chest; the pearl in it found; the crate, fallen onto
#           the pier, dragged over the sea and dropped; "Menu" leaves the level;
#           Play again shows the level as it was left.
#   second: Play; the finds of the first start are shown as found; the rest is
#           found, the level ends and the title comes back.
#   runs.sh RUNNER GAME TEST_FOLDER WORK
set -u
runner=$1 game=$2 here=$3 work=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
state="$work/save/QVR Game Studios/Lumaris - Tidesong/SE/data/Player_state.xml"

"$runner" --game "$game" --frames 380 --save-root "$work/save" --fresh --input "$here/first-input.txt" \
  --shot 200:first-finds.bmp --shot 235:first-crate.bmp --shot 275:first-title.bmp \
  --expect "$here/first-expect.txt" || fail "first start"
[ -f "$state" ] || fail "no state file for the player"
for name in anchor starfish pearl; do
  grep -q "\"$name\"" "$state" || fail "the find of $name is not in the player's state: $(cat "$state")"
done

"$runner" --game "$game" --frames 300 --save-root "$work/save" --input "$here/second-input.txt" \
  --shot 55:second-start.bmp --shot 160:second-done.bmp --shot 295:second-title.bmp \
  --expect "$here/second-expect.txt" || fail "second start"
grep -q '"anchor"' "$state" && fail "a finished level keeps its finds: $(cat "$state")"
echo "sample level runs passed"
