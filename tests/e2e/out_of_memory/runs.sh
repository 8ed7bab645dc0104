#!/usr/bin/env bash
# A script that makes the engine hold more every frame, under an address-space
# limit: once with sprite entities, once with pictures. Each run must end in
# order (the runner's expectations hold: exit 0), not with an abort, and the
# player's progress made after the last save must be in the saved file.
#   runs.sh RUNNER GAME WORK LIMIT_MB
set -u
runner=$1 game=$2 work=$3 limit=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
# The C library reserves 64 MB of address space for each thread's heap, some
# hundreds of megabytes unused that the limit would count: two heaps.
export MALLOC_ARENA_MAX=2
for bomb in Entities Pictures; do
  out="$work/$bomb"
  mkdir -p "$out"
  printf '2 lua Start("%s")\n' "$bomb" > "$out/input.txt"
  # A subshell: the limit is for the runner alone. Frames enough for either bomb.
  (ulimit -v $((limit * 1024)) && exec "$runner" --game "$game" --frames 2000 --save-root "$out/save" --fresh \
    --input "$out/input.txt" --expect "$game/expect.txt") > "$out/output.txt" 2>&1
  status=$?
  [ "$status" = 0 ] || fail "$bomb: the runner ended with status $status: $(tail -5 "$out/output.txt")"
  state="$out/save/QVR Game Studios/Lumaris - Tidesong/SE/data/Ann_state.xml"
  grep -q "made before the memory ran out" "$state" || fail "$bomb: the progress was not saved: $(cat "$state")"
done
echo "out of memory runs passed"
