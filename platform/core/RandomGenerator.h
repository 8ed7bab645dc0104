// The process-wide linear congruential random generator. Its sequence for a
// given seed is fixed: scripts and recorded games rely on it.
#pragma once

#include <cstdint>

class RandomGenerator {
 public:
  // seed 0 seeds from the millisecond clock.
  void Seed(uint32_t seed);
  // min + a value in [0, max - min]; max one below min gives min.
  int Int(int min, int max);
  // min + (max - min) * (high 16 bits / 65535): both ends can occur.
  float Float(float min, float max);
  uint32_t State() const { return mSeed; }

  // The one generator of the process (used from the main thread).
  static RandomGenerator& Shared();

 private:
  uint32_t Next() { return mSeed = mSeed * 214013u + 2531011u; }
  uint32_t mSeed = 0;
};
