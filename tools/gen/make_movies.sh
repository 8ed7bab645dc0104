#!/usr/bin/env bash
# Writes the Theora movies the repository ships, with the engine's own
# generator (build it first: cmake --build build --target lumaris-make-movie):
#   data/Video/intro.ogv, data/Video/intro.wav   the sample's intro (4 s) and its sound
#   data/Video/orb_alpha.ogv                     the sample's alpha video (a glowing orb)
#   tests/e2e/video/data/Video/*.ogv             the end-to-end test's movies
#   fuzz/corpus/ogg_theora/*                     seeds of the movie reader's fuzz harness
# Run from anywhere: tools/gen/make_movies.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tool="${1:-$root/build}/bin/lumaris-make-movie"
[ -x "$tool" ] || { echo "build lumaris-make-movie first" >&2; exit 1; }

mkdir -p "$root/data/Video" "$root/tests/e2e/video/data/Video" "$root/fuzz/corpus/ogg_theora"
"$tool" "$root/data/Video/intro.ogv" --pattern intro --size 320x240 --fps 15 --frames 60
"$tool" "$root/data/Video/orb_alpha.ogv" --pattern orb --size 192x96 --fps 15 --frames 30

e2e="$root/tests/e2e/video/data/Video"
"$tool" "$e2e/frames.ogv" --pattern frames --size 64x48 --fps 25 --frames 10
"$tool" "$e2e/green.ogv" --pattern green --size 64x48 --fps 25 --frames 4
"$tool" "$e2e/orb_alpha.ogv" --pattern orb --size 128x64 --fps 25 --frames 8

"$tool" "$root/fuzz/corpus/ogg_theora/small.ogv" --size 16x16 --frames 2
"$tool" "$root/fuzz/corpus/ogg_theora/streams.ogv" --size 16x16 --frames 2 --format 444 --serial 9 --second 4 --vorbis 6

# The intro's sound: a slow swell of two soft tones, 4 s, 22.05 kHz mono.
/usr/bin/python3 - "$root/data/Video/intro.wav" <<'PY'
import math, struct, sys, wave
rate, seconds = 22050, 4.0
frames = []
for i in range(int(rate * seconds)):
    t = i / rate
    env = math.sin(math.pi * t / seconds) ** 2
    v = 0.25 * env * (math.sin(2 * math.pi * 220 * t) + 0.6 * math.sin(2 * math.pi * 330 * t + 0.5 * math.sin(t)))
    frames.append(struct.pack('<h', int(max(-1, min(1, v)) * 32767)))
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(b''.join(frames))
PY
echo "movies written"
