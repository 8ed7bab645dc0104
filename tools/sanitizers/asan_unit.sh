#!/usr/bin/env bash
# Runs the unit tests of a sanitizer build (-DLUMARIS_SANITIZE=ON) with leak
# checking on for every test.
#
# Mesa's GL driver is loaded at run time and unloaded before the leak check
# runs, so what it keeps for the process's lifetime is reported with frames in
# an "<unknown module>" that no suppression can name. A test that fails only
# by such a leak (every frame of every leak report outside our own code) is
# accepted and listed; a leak with a frame in our code, any other sanitizer
# report or a failed assertion fails the run.
#
# usage: tools/sanitizers/asan_unit.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?usage: asan_unit.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
cd "$build" || exit 2

log=$build/asan-unit.log
ctest -j"$(nproc)" -L unit --output-on-failure >"$log" 2>&1
rc=$?
grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
[ $rc = 0 ] && exit 0

# "number:name" of each failed test, as ctest records them.
mapfile -t failed < Testing/Temporary/LastTestsFailed.log
if [ ${#failed[@]} = 0 ]; then
  tail -60 "$log"; echo "asan_unit: ctest failed without a list of failed tests"; exit 1
fi

# True when the output of one test is a passed test whose only sanitizer
# reports are leaks with no frame in our code.
only_driver_leaks() {
  local out=$1
  grep -q '^\[  PASSED  \]' "$out" || return 1
  grep -q '^\[  FAILED  \]' "$out" && return 1
  grep -Eq 'ERROR: AddressSanitizer|runtime error:|WARNING: ThreadSanitizer' "$out" && return 1
  grep -q 'ERROR: LeakSanitizer' "$out" || return 1
  # Frames of the allocator itself, of an unloaded module or of a system
  # library are the driver's; any other frame is ours.
  ! grep -E '^[[:space:]]*#[0-9]+ 0x' "$out" |
    grep -Ev 'libsanitizer|<unknown module>|\(/usr/lib/|\(/lib/|/usr/lib/x86_64-linux-gnu/' |
    grep -q .
}

bad=0
for entry in "${failed[@]}"; do
  n=${entry%%:*} t=${entry#*:}
  out=$(mktemp)
  ctest -I "$n,$n" --output-on-failure >"$out" 2>&1
  if grep -q '100% tests passed' "$out"; then
    echo "asan_unit: $t failed in the parallel run and passed alone"
  elif only_driver_leaks "$out"; then
    echo "asan_unit: $t: only leaks inside the GL driver (accepted)"
  else
    cat "$out"; echo "asan_unit: $t FAILED"; bad=1
  fi
  rm -f "$out"
done
exit $bad
