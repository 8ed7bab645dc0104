#!/usr/bin/env bash
# The game under a file-size limit (RLIMIT_FSIZE) of LIMIT bytes, which every
# file it writes reaches: its saves and its players' states are larger, and its
# script floods Log.html with rows far past it (data/Scripts/GameInit.lua).
#   run.sh RUNNER GAME_SOURCE WORK LIMIT
# The game ends normally after its frames (the runner checks expect.txt), not
# killed by SIGXFSZ at the first write past the limit; Log.html is whole and
# ends with its footer, nothing it holds lies past the limit, the refused saves
# left no temporary files, and a small save after the flood was written.
set -u
runner=$1 source=$2 work=$3 limit=$4
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
mkdir -p "$work/game" && cp -r "$source/data" "$work/game/" || exit 1
cd "$work" || exit 1

prlimit --fsize="$limit" -- "$runner" --game "$work/game" --frames 6 --save-root "$work/save" --fresh \
  --input "$source/input.txt" --expect "$source/expect.txt"
code=$?
if [ "$code" -gt 128 ]; then
  fail "the game was ended by signal $((code - 128)) ($(kill -l $((code - 128)) 2>/dev/null))"
fi
[ "$code" = 0 ] || fail "runner exit code $code"

folder="$work/save/QVR Game Studios/Lumaris - Tidesong/SE"
log="$folder/Log.html"
[ -f "$log" ] || fail "no Log.html"
size=$(stat -c %s "$log")
[ "$size" -le "$limit" ] || fail "Log.html has $size bytes, past the limit of $limit"
footer='</TBODY></TABLE></FONT><FONT color="#999999"></P></FONT></body></html>'
[ "$(tail -c ${#footer} "$log")" = "$footer" ] || fail "Log.html does not end with its footer: $(tail -c 200 "$log")"
# The flood reached the limit: its last rows are not in the file.
! grep -q "flood row kp " "$log" || fail "the flood's last row was written: the limit was never reached"
leftover=$(find "$work/game" "$folder" -name '*.tmp-*' | head -5)
[ -z "$leftover" ] || fail "temporary files left: $leftover"
[ ! -e "$work/game/Saves/big.xml" ] || fail "the refused save left Saves/big.xml"
# Ann's state was refused, Bob's written, and the players file lists Bob.
[ ! -e "$folder/data/Ann_state.xml" ] || fail "Ann's refused state left a file"
[ -f "$folder/data/Bob_state.xml" ] || fail "Bob's state was not written"
grep -q 'Bob' "$folder/data/users.xml" || fail "the players file does not list Bob"
[ -f "$work/game/Saves/after.xml" ] || fail "the save after the flood was not written"
echo "file size limit passed (Log.html: $size bytes)"
