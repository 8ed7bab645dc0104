#!/usr/bin/env bash
# The sample game keeps its profiles: the first run makes players and changes an
# option, the second run starts with them.
#   runs.sh RUNNER GAME WORK
set -u
runner=$1 game=$2 work=$3
fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
cat > "$work/first.txt" <<'END'
2 lua Log("create " .. tostring(SampleProfiles.Create("Ann")) .. " " .. tostring(SampleProfiles.Create("Ben")))
3 lua SampleProfiles.Select("Ann") SampleOptions.SetMusicVolume(0.25)
4 lua Log("delete " .. tostring(SampleProfiles.Delete("Ben")) .. " now " .. table.concat(SampleProfiles.Names(), ";"))
5 close
END
cat > "$work/first-expect.txt" <<'END'
log-row Info Lua: profile Player, start 1, music 0.50, sound 0.50
log-row Info Lua: create true true
log-row Info Lua: delete true now Player;Ann
error-rows 0
END
"$runner" --game "$game" --frames 8 --save-root "$work/save" --fresh --input "$work/first.txt" \
  --expect "$work/first-expect.txt" || fail "first run"
cat > "$work/second-expect.txt" <<'END'
log-row Info Lua: profile Ann, start 1, music 0.25, sound 0.50
error-rows 0
END
"$runner" --game "$game" --frames 3 --save-root "$work/save" --expect "$work/second-expect.txt" || fail "second run"
echo "sample profiles passed"
