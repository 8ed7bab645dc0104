// Particle-system files: the 128-byte record from arbitrary bytes, then a few
// steps of the system it describes (step lengths taken from the input too).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/drawing/luxParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  luxParticleSystemInfo info;
  if (!info.ReadFrom(data, size)) return 0;
  luxParticleSystem ps(info);
  ps.trackBounds = size > 128 && (data[128] & 1);
  ps.FireAt(100, 100);
  for (size_t off = 132, i = 0; i < 16; ++i, off += 4) {
    float dt = 0.05f;
    if (off + 4 <= size) std::memcpy(&dt, data + off, 4);
    ps.SetEmitterPosition(100.0f + i, 100.0f - i);
    ps.Step(dt);
    if (ps.GetParticlesAlive() < 0 || ps.GetParticlesAlive() > luxParticleSystem::kMaxParticles) __builtin_trap();
  }
  ps.Stop(true);
  if (ps.GetParticlesAlive() != 0) __builtin_trap();
  return 0;
}
