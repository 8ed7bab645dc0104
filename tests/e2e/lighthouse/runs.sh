#!/usr/bin/env bash
# "The Lighthouse Keeper", a small hidden-object game written from the script
# reference alone, played by the runner over three starts of the game on one save
# folder, and once more with a newcomer's mistakes.
#   first:    the title's Play button; the lantern and the map found; the key taken
#             into the inventory.
#   second:   the progress read back (the finds gone, the key in the inventory);
#             the compass found; the key taken from the inventory and used on the
#             chest, which opens with a chime and sparks; the level ends and the
#             title comes back.
#   third:    the title welcomes the player back; the level shows itself done.
#   mistakes: misspelled names, wrong argument types, a missing callback and a
#             missing text key, each checked for a row that says what to fix.
# The game's pictures, font, sounds and particle file are made at test time by
# make_data.py.
#   runs.sh RUNNER TEST_FOLDER WORK
set -u
runner=$1 here=$2 work=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
cp -r "$here/game" "$work/game" || fail "copying the game's scripts"
python3 "$here/make_data.py" "$work/game" || fail "making the game's data"
run() {  # run NAME FRAMES [runner arguments...]
  local name=$1 frames=$2
  shift 2
  "$runner" --game "$work/game" --frames "$frames" --input "$here/$name-input.txt" \
    --expect "$here/$name-expect.txt" "$@" || fail "the $name start"
}
state="$work/save/QVR Game Studios/Lumaris - Tidesong/SE/data/Keeper_state.xml"
saved() { grep -q "State Name=\"$1\"" "$state"; }

run first 120 --save-root "$work/save" --fresh --shot 15:first-title.bmp --shot 110:first-level.bmp
for name in lantern map key; do
  saved "$name" || fail "$name is not in the player's state: $(cat "$state")"
done
saved compass && fail "the compass is saved as found before it was: $(cat "$state")"

run second 300 --save-root "$work/save" --shot 45:second-level.bmp --shot 150:second-chest.bmp
for name in lantern map compass key chest; do
  saved "$name" || fail "$name is not in the player's state: $(cat "$state")"
done

run third 60 --save-root "$work/save" --shot 15:third-title.bmp --shot 55:third-level.bmp

run mistakes 90 --save-root "$work/mistakes-save" --fresh
echo "lighthouse game runs passed"
