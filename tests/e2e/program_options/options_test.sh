#!/usr/bin/env bash
# The game program's command line: --help (and -h) prints the usage on standard
# output and ends with status 0; an unknown option or an argument it does not
# take prints what is wrong and the usage on standard error and ends with 2.
# None of them starts the game: nothing is written to the save folder.
#   options_test.sh GAME_BINARY WORK_FOLDER
set -u
game=$1 work=$2
rm -rf "$work" && mkdir -p "$work/save" "$work/folder"
export XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$work/folder" || exit 1
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# run ARGS...: sets rc, out and err.
run() {
  "$game" "$@" >"$work/out.txt" 2>"$work/err.txt"
  rc=$?
  out=$(cat "$work/out.txt") err=$(cat "$work/err.txt")
}

for help in --help -h; do
  run $help
  [ "$rc" = 0 ] || fail "$help: exit status $rc, expected 0"
  [[ $out == "Usage: Lumaris [--parent-window ID]"* ]] || fail "$help: no usage on standard output: $out"
  [[ $out == *"-h, --help"* ]] || fail "$help: the usage lacks --help"
  [ -z "$err" ] || fail "$help: standard error is not empty: $err"
done

# case: ARGS | what standard error says first
while IFS='|' read -r args said; do
  run $args
  [ "$rc" = 2 ] || fail "$args: exit status $rc, expected 2"
  [ -z "$out" ] || fail "$args: standard output is not empty: $out"
  [[ $err == "Lumaris: $said"$'\n'"Usage: Lumaris [--parent-window ID]"* ]] || fail "$args: standard error is: $err"
done <<'CASES'
--bogus|unknown option "--bogus"
-x|unknown option "-x"
--help --fullscreen|unknown option "--fullscreen"
data|unexpected argument "data"
CASES

[ -z "$(ls -A "$work/save")" ] || fail "the save folder was written: $(ls -R "$work/save")"
[ -z "$(ls -A "$work/folder")" ] || fail "the working folder was written: $(ls "$work/folder")"
[ "$failed" = 0 ] && echo "program options passed"
exit "$failed"
