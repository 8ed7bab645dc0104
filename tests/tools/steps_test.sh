#!/usr/bin/env bash
# tools/steps.sh, as run.sh and test.sh use it: one line per step on the
# terminal, the output in the log; a failed step shows the end of the log (from
# the build's first error) and its status. And run.sh and test.sh send their
# set-up, configuration and build through it, none of it to /dev/null.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
has() { grep -qF -- "$2" <<<"$1" || fail "$3: no \"$2\" in: $1"; }
lacks() { grep -qF -- "$2" <<<"$1" && fail "$3: \"$2\" in: $1"; }

many_lines() { for ((i = 1; i <= 100; ++i)); do echo "line $i"; [ "$i" = 50 ] && echo "FAILED: the first error"; done; return 3; }
quiet_failure() { for ((i = 1; i <= 100; ++i)); do echo "row $i"; done; return 4; }

shown=$(
  . "$root/tools/steps.sh"
  steps_log "$work/logs/steps.log"
  step "Passing" printf 'a\nb\n'
  step "Failing" many_lines
  echo "status $?"
  step "Failing quietly" quiet_failure
  echo "status $?"
)
log=$(cat "$work/logs/steps.log")
has "$shown" "The output of each step goes to $work/logs/steps.log" "the log's name"
has "$shown" "Passing ... done (" "a step that passes"
[ "$(grep -c . <<<"$shown")" -gt 3 ] || fail "too few lines: $shown"
has "$shown" "Failing ... FAILED (exit status 3)" "a step that fails"
has "$shown" "status 3" "the failed step's status"
has "$shown" "---- from the first error of $work/logs/steps.log:" "the failed step's log"
has "$shown" "FAILED: the first error" "the build's first error"
has "$shown" "line 100" "the end of the log"
lacks "$shown" "line 49" "the lines before the first error"
has "$shown" "---- the whole output: $work/logs/steps.log" "the whole log's name"
has "$shown" "Failing quietly ... FAILED (exit status 4)" "a step that fails without a build error"
has "$shown" "status 4" "the failed step's status"
has "$shown" "row 100" "the end of the log"
has "$shown" "row 61" "the last 40 lines"
lacks "$shown" "row 60" "lines before the last 40"
for text in "== Passing: printf" "a" "b" "line 1" "line 100" "row 1" "row 100"; do
  grep -qxF -- "$text" <<<"$log" || grep -qF -- "$text" <<<"$log" || fail "the log lacks: $text"
done
grep -q "^line 2$" <<<"$shown" && fail "a step's output reached the terminal"

# On a terminal the build's counts show on the step's line.
progress=$(. "$root/tools/steps.sh"; printf 'x\n[3/10] Building a\n[10/10] Linking b\n' | _steps_progress "Building")
[ "$progress" = $'\rBuilding ... 3/10\033[K\rBuilding ... 10/10\033[K' ] || fail "progress: $(od -c <<<"$progress")"

# run.sh and test.sh: set-up, configuration and build are steps; nothing goes to /dev/null.
for script in run.sh test.sh; do
  text=$(cat "$root/$script")
  lacks "$text" "/dev/null" "$script"
  has "$text" "steps_log build/logs/" "$script"
  for command in "./tools/setup.sh" "cmake -S . -B build" "cmake --build build"; do
    grep -q "^step \".*\" $command" <<<"$text" || fail "$script: \"$command\" is not a step"
  done
done
[ "$failed" = 0 ] && echo "steps passed"
exit "$failed"
