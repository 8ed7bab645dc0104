#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build for a given time each, a few at
# once at the lowest priority, and prints one summary row per harness:
# executions, coverage (edges and features), corpus size, findings.
#
#   fuzz_campaign.sh FUZZ_BUILD_DIR SECONDS [PARALLEL] [WORK_DIR]
#
# FUZZ_BUILD_DIR is a build configured with
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLUMARIS_FUZZ=ON -DLUMARIS_TESTS=OFF
# and built; its bin/fuzz_* are the harnesses. Each harness starts from a copy
# of its seeds in fuzz/corpus/<name> and keeps what it finds in
# WORK_DIR/<name>/ (default FUZZ_BUILD_DIR/campaign): corpus/, its log, and the
# inputs that crashed, leaked, ran out of memory or time (crash-*, leak-*,
# oom-*, timeout-*). PARALLEL (default 3) harnesses run at a time.
# Exit code 0 when no harness found anything, 1 otherwise.
set -u
build=${1:?fuzz build folder}
secs=${2:?seconds per harness}
parallel=${3:-3}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work=${4:-$build/campaign}
mkdir -p "$work"

harnesses=()
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] && harnesses+=("$(basename "$f" | sed 's/^fuzz_//')")
done
[ "${#harnesses[@]}" -gt 0 ] || { echo "no harnesses in $build/bin (build with -DLUMARIS_FUZZ=ON)" >&2; exit 2; }

run_one() {
  local h=$1 dir="$work/$1"
  mkdir -p "$dir/corpus"
  if [ -d "$here/fuzz/corpus/$h" ]; then cp -n "$here/fuzz/corpus/$h"/* "$dir/corpus/" 2>/dev/null; fi
  # Memory is bounded per input (-malloc_limit_mb) and per process
  # (-rss_limit_mb): an input that asks for more is itself a finding.
  nice -n 19 "$build/bin/fuzz_$h" -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -timeout=30 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log.txt" 2>&1
}

echo "fuzzing ${#harnesses[@]} harnesses, ${secs}s each, $parallel at a time, in $work"
running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-16s %14s %8s %8s %8s  %s\n' harness executions edges features corpus findings
for h in "${harnesses[@]}"; do
  dir="$work/$h"
  log="$dir/log.txt"
  execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1)
  # The last status line: "#N ... cov: EDGES ft: FEATURES corp: UNITS/..."
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  edges=$(echo "$last" | grep -Eo 'cov: [0-9]+' | grep -Eo '[0-9]+')
  features=$(echo "$last" | grep -Eo 'ft: [0-9]+' | grep -Eo '[0-9]+')
  corpus=$(find "$dir/corpus" -type f | wc -l)
  findings=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' \
             -o -name 'timeout-*' -o -name 'slow-unit-*' \) | wc -l)
  what="none"
  if [ "$findings" -gt 0 ]; then
    what="$findings: $(cd "$dir" && ls crash-* leak-* oom-* timeout-* slow-unit-* 2>/dev/null | tr '\n' ' ')"
    status=1
  elif ! grep -q '^Done' "$log"; then
    what="did not finish: $(grep -E 'ERROR|SUMMARY' "$log" | head -n 1)"
    status=1
  fi
  printf '%-16s %14s %8s %8s %8s  %s\n' "$h" "${execs:-?}" "${edges:-?}" "${features:-?}" "$corpus" "$what"
done
exit $status
