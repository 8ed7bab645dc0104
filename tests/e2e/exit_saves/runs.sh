#!/usr/bin/env bash
# Three starts of the game on one save folder: the first saves the player Ann
# with "v1"; the second changes it to "v2" and ends the game at the place
# EXIT_AT names (data/Scripts/GameInit.lua); the third reads back what the
# players' files hold.
#   runs.sh RUNNER GAME WORK PLACE EXIT_CODE PLAYERS VALUE
# EXIT_CODE: the second start's; PLAYERS and VALUE: what the third reads
# ("Ann,Bob" "v2": the players and Ann's value).
set -u
runner=$1 game=$2 work=$3 place=$4 code=$5 players=$6 value=$7
fail() { echo "FAILED ($place): $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
data="$work/save/QVR Game Studios/Lumaris - Tidesong/SE/data"

printf 'log-row Info Lua: saved v1: true\nerror-rows 0\n' > first-expect.txt
EXIT_AT=first "$runner" --game "$game" --frames 1 --save-root "$work/save" --fresh --expect first-expect.txt ||
  fail "first start"
[ -f "$data/Ann_state.xml" ] || fail "no state file for Ann after the first start"

printf 'exit-code %s\nerror-rows 0\nno-log-contains went on after\n' "$code" > second-expect.txt
EXIT_AT=$place "$runner" --game "$game" --frames 3 --save-root "$work/save" --expect second-expect.txt ||
  fail "second start"

printf 'log-row Info Lua: read back: players %s, value %s\nerror-rows 0\n' "$players" "$value" > third-expect.txt
EXIT_AT=read "$runner" --game "$game" --frames 1 --save-root "$work/save" --expect third-expect.txt ||
  fail "third start: $(cat "$data/Ann_state.xml")"
case $players in
  *Bob*) [ -f "$data/Bob_state.xml" ] || fail "no state file for Bob" ;;
esac
echo "exit saves ($place) passed"
