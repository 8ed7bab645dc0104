#pragma once
// The scripts' audio functions ("PlaySound", "LoadMusic", the music position
// functions...) call the engine's audio manager; these conversions turn stream
// frames into seconds at the stream's own sampling rate.

#include <cstdint>

// Seconds of `frames` sample frames at `rate` frames per second; 0 for a rate
// that is not positive.
double MusicFramesToSeconds(int64_t frames, int rate);
// The frame at `seconds` (truncated towards zero; negative and NaN give 0,
// values past the 64-bit range the largest frame).
int64_t MusicSecondsToFrame(double seconds, int rate);
