#!/bin/sh
# Builds the resource parsers' libFuzzer harnesses in a small program of their
# own (no engine, no GPU) and runs each for a few seconds from its seed corpus.
# Usage: fuzz_smoke.sh <source dir> <work dir> <seconds per harness>
# Exit 77 (skipped) when clang++ is not installed. Longer runs by hand:
#   <work dir>/fuzz_resource_script -max_total_time=600 <corpus dir>
set -eu
src=$1
work=$2
secs=${3:-3}
cxx=""
for c in clang++-14 clang++; do
  if command -v "$c" >/dev/null 2>&1; then cxx=$c; break; fi
done
if [ -z "$cxx" ]; then
  echo "clang++ not found: fuzz smoke run skipped"
  exit 77
fi
mkdir -p "$work/obj"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=alignment -fno-sanitize-recover=undefined -I$src"
common="platform/resources/luxScriptTokenizer.cpp platform/resources/luxScriptResources.cpp platform/text/luxStringTable.cpp
        platform/drawing/luxParticleSystem.cpp platform/core/luxTypes.cpp platform/files/TextConvert.cpp
        platform/gpu/ProgramCache.cpp fuzz/support/ResourceFuzzStubs.cpp"
objs=""
pids=""
# Objects and programs are rebuilt only when a source or header is newer.
newest_header=$(ls -t "$src"/platform/*/*.h | head -n 1)
# True when the file $1 is missing or older than any of the files after it.
stale() {
  target=$1
  shift
  [ -f "$target" ] || return 0
  for dep in "$@"; do
    if [ "$dep" -nt "$target" ]; then return 0; fi
  done
  return 1
}
for f in $common; do
  o="$work/obj/$(basename "$f" .cpp).o"
  objs="$objs $o"
  if stale "$o" "$src/$f" "$newest_header"; then
    $cxx $flags -c "$src/$f" -o "$o" &
    pids="$pids $!"
  fi
done
for p in $pids; do wait "$p"; done

harnesses="resource_script string_table csv_data particle_file program_cache"
pids=""
for h in $harnesses; do
  if stale "$work/fuzz_$h" $objs "$src/fuzz/$h.cpp"; then
    $cxx $flags -fsanitize=fuzzer "$src/fuzz/$h.cpp" $objs -o "$work/fuzz_$h" &
    pids="$pids $!"
  fi
done
for p in $pids; do wait "$p"; done

# The movie reader has its own objects and libraries.
video_objs=""
for f in platform/video/OggTheoraReader.cpp platform/video/TheoraLibrary.cpp platform/video/ColourConvert.cpp \
         platform/os/PathResolver.cpp platform/os/SharedLibrary.cpp; do
  o="$work/obj/$(basename "$f" .cpp).o"
  video_objs="$video_objs $o"
  if stale "$o" "$src/$f" "$newest_header"; then
    $cxx $flags -c "$src/$f" -o "$o"
  fi
done
if stale "$work/fuzz_ogg_theora" $video_objs "$src/fuzz/ogg_theora.cpp"; then
  $cxx $flags -fsanitize=fuzzer "$src/fuzz/ogg_theora.cpp" $video_objs -ltheoradec -logg -o "$work/fuzz_ogg_theora"
fi
harnesses="$harnesses ogg_theora"

status=0
run_one() {
  h=$1
  corpus="$work/corpus/$h"
  mkdir -p "$corpus"
  if [ -d "$src/fuzz/corpus/$h" ]; then cp -n "$src/fuzz/corpus/$h"/* "$corpus"/ 2>/dev/null || true; fi
  "$work/fuzz_$h" -max_total_time="$secs" -rss_limit_mb=1024 -timeout=10 \
       -artifact_prefix="$work/$h-" "$corpus" >"$work/$h.log" 2>&1
}
# The harnesses run side by side.
pids=""
for h in $harnesses; do
  run_one "$h" &
  pids="$pids $!:$h"
done
for entry in $pids; do
  p=${entry%%:*}
  h=${entry#*:}
  if wait "$p"; then
    echo "fuzz_$h: $(grep -E '^Done' "$work/$h.log" | tail -n 1)"
  else
    echo "fuzz_$h found a problem:"
    tail -n 40 "$work/$h.log"
    status=1
  fi
done
exit $status
