#!/usr/bin/env bash
# Two runs of the game on one save folder: the first makes players, states and
# preferences and saves them; the second reads them back. (Log.html keeps the
# first run's one Error row.)
#   runs.sh RUNNER GAME_SOURCE WORK
set -u
runner=$1 src=$2 work=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
save="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
printf '1 lua MakePlayers()\n2 lua ScriptRules()\n3 lua GM:SetWidescreen(true) GM:SetFullScreen(false)\n4 close\n' > "$work/first.txt"
cat > "$work/first-expect.txt" <<'END'
log-row Info Lua: load result []
log-row Info Lua: saved true
log-row Info Lua: live list 2 -> 3 count 3
log-row Info Lua: add again false delete true
log-row Info Lua: default tag Default
log-contains Assertion failed: (rec.GetSize() == 1)<br>
log-row Info Lua: multi 2 missing nil
log-row Info Lua: out of range false
log-row Info Lua: remove missing false
log-row Info Lua: player out of range false
log-row Warning No player named "Nobody" to select; the current player is kept
log-row Info Lua: unknown select false current Bob
log-row Info Lua: precache false
error-rows 1
END
"$runner" --game "$src" --frames 5 --save-root "$work/save" --fresh --input "$work/first.txt" \
  --expect "$work/first-expect.txt" || fail "first run"
[ -f "$save/data/users.xml" ] || fail "no players file"
[ -f "$save/data/Bob_state.xml" ] || fail "no state file for Bob"
grep -q $'\r$' "$save/data/users.xml" || fail "the players file has no CR LF line ends"
grep -q '^Widescreen=1' "$save/app.ini" || fail "SetWidescreen did not write app.ini: $(cat "$save/app.ini")"
grep -q '^Windowed=1' "$save/app.ini" || fail "SetFullScreen did not write app.ini: $(cat "$save/app.ini")"

printf '1 lua ReportPlayers()\n' > "$work/second.txt"
cat > "$work/second-expect.txt" <<'END'
log-row Info Lua: load result []
log-row Info Lua: players Alice;Bob; current Bob
log-row Info Lua: found Key,Lamp chapter 2
log-row Info Lua: music 0.300000012 sound 0.800000012 voice 0.5 cursor false
log-row Info Lua: lookup Alice
log-row Info Lua: full false wide true
error-rows 1
END
"$runner" --game "$src" --frames 3 --save-root "$work/save" --input "$work/second.txt" \
  --expect "$work/second-expect.txt" || fail "second run"
echo "profile runs passed"
