/*
 * Implements the shared linear congruential generator: each Int or Float call advances the state
 * once through Next and maps the new state into the asked range.
 */
#include "platform/core/RandomGenerator.h"

#include <chrono>

void RandomGenerator::Seed(uint32_t seed) {
  // A zero seed takes the clock's milliseconds, truncated to 32 bits.
  if (seed == 0) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    seed = static_cast<uint32_t>(ms);
  }
  mSeed = seed;
}

int RandomGenerator::Int(int min, int max) {
  uint32_t s = Next();
  // The range size in 32 bits; max = min - 1 makes it 0, which would divide by zero.
  int64_t wide = static_cast<int64_t>(max) - min + 1;
  if (wide == 0) return min;
  uint32_t mixed = s ^ (s >> 15);
  // A range of 2^32 (INT_MIN to INT_MAX) fits no uint32_t; every mixed value is then in range, so
  // no modulo is taken.
  if (wide == (int64_t(1) << 32)) return static_cast<int>(static_cast<uint32_t>(min) + mixed);
  uint32_t range = static_cast<uint32_t>(wide);
  return static_cast<int>(static_cast<uint32_t>(min) + (mixed % range));
}

float RandomGenerator::Float(float min, float max) {
  uint32_t s = Next();
  double f = static_cast<double>(s >> 16) * (1.0 / 65535.0);
  return static_cast<float>(min + static_cast<double>(max - min) * f);
}

RandomGenerator& RandomGenerator::Shared() {
  static RandomGenerator generator;
  return generator;
}
