#!/usr/bin/env bash
# A script that makes the engine hold more every frame, under an address-space
# limit ROOM_MB above what the game uses once started: once with sprite
# entities, once with pictures, once with values added to one player's state
# (Big). Each run must end in order (the runner's expectations hold: exit 0),
# not with an abort, and Ann's progress made after the last save must be in
# her saved file; Big's grown state is refused alone and keeps its file.
#   runs.sh RUNNER GAME WORK ROOM_MB
set -u
runner=$1 game=$2 work=$3 room=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
# The C library reserves 64 MB of address space for each thread's heap, some
# hundreds of megabytes unused that the limit would count: two heaps.
export MALLOC_ARENA_MAX=2
# What a start takes depends on the machine (the driver's threads, one stack
# each): measured by a run of its own.
printf '2 lua WriteAddressSpace("%s")\n' "$work/started-kb" > "$work/measure.txt"
"$runner" --game "$game" --frames 3 --save-root "$work/measure" --fresh --input "$work/measure.txt" \
  > "$work/measure-output.txt" 2>&1 || fail "the measuring run: $(tail -5 "$work/measure-output.txt")"
started=$(cat "$work/started-kb") || fail "the measuring run wrote no size"
limit=$((started + room * 1024))
for bomb in Entities Pictures Grown; do
  out="$work/$bomb"
  mkdir -p "$out"
  printf '2 lua Start("%s")\n' "$bomb" > "$out/input.txt"
  expect=expect.txt
  [ "$bomb" = Grown ] && expect=expect-grown.txt
  # A subshell: the limit is for the runner alone. Frames enough for each bomb.
  (ulimit -v "$limit" && exec "$runner" --game "$game" --frames 2000 --save-root "$out/save" --fresh \
    --input "$out/input.txt" --expect "$game/$expect") > "$out/output.txt" 2>&1
  status=$?
  [ "$status" = 0 ] || fail "$bomb: the runner ended with status $status: $(tail -5 "$out/output.txt")"
  state="$out/save/QVR Game Studios/Lumaris - Tidesong/SE/data/Ann_state.xml"
  grep -q "made before the memory ran out" "$state" || fail "$bomb: the progress was not saved: $(cat "$state")"
  big="$(dirname "$state")/Big_state.xml"
  grep -q "saved at the start" "$big" && ! grep -q Blob "$big" || fail "$bomb: Big's file is not the one saved at the start"
done
echo "out of memory runs passed"
