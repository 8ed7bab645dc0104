#!/usr/bin/env bash
# Frame time of a screen of text (about 2,000 glyphs per frame) drawn by the real
# program headless: runs the scene for two frame counts and reports the cost of
# the extra frames. Usage: bench/text_scene.sh [build-folder]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/bench/scenes/text_screen/data" "$work/"
cp -r "$here/data/Font" "$work/data/"
run() {
  local start end
  start=$(date +%s%N)
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/bin/lumaris-runner" --game "$work" \
    --frames "$1" --save-root "$work/save" --fresh >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
short=$(run 10)
long=$(run 610)
echo "text scene: $(( (long - short) / 600 )) us per frame (600 frames, ~2,000 glyphs each)"
