/*
 * Loads, saves and runs a particle emitter. ReadFrom and WriteTo move the settings to and from a
 * little-endian record of kFileSize bytes. The constructors fill info and call Init. Fire or
 * FireAt starts emission. Each Step ages, moves and recolours the live particles, drops dead ones,
 * then emits new ones along the path the emitter moved since the previous step. Live particles are
 * the first nParticlesAlive entries of particles, at most kMaxParticles.
 */
#include "platform/drawing/luxParticleSystem.h"

#include <cmath>
#include <cstring>

#include "platform/files/TextConvert.h"
#include "platform/files/luxResourceIO.h"

namespace {

uint32_t ReadU32(const unsigned char* p) {
  // Little-endian whatever the host's byte order: bytes 01 00 00 00 read as 1.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

float ReadF32(const unsigned char* p) {
  uint32_t bits = ReadU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void WriteU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

void WriteF32(unsigned char* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  WriteU32(p, bits);
}

float R(float lo, float hi) { return lux::res::RandomFloat(lo, hi); }

const float kPi = 3.14159265358979323846f;

}  // namespace

bool luxParticleSystemInfo::ReadFrom(const unsigned char* d, size_t size) {
  // A short buffer is refused before any field is touched, so info keeps what it held.
  if (!d || size < kFileSize) return false;
  // Offset 0 is the sprite's pointer slot: never read from a file.
  nEmission = static_cast<int32_t>(ReadU32(d + 4));
  fLifetime = ReadF32(d + 8);
  fParticleLifeMin = ReadF32(d + 12);
  fParticleLifeMax = ReadF32(d + 16);
  fDirection = ReadF32(d + 20);
  fSpread = ReadF32(d + 24);
  // The flag is one byte; bytes 29 to 31 are neither read nor written beyond zeroing.
  bRelative = d[28] != 0;
  fSpeedMin = ReadF32(d + 32);
  fSpeedMax = ReadF32(d + 36);
  fGravityMin = ReadF32(d + 40);
  fGravityMax = ReadF32(d + 44);
  fRadialAccelMin = ReadF32(d + 48);
  fRadialAccelMax = ReadF32(d + 52);
  fTangentialAccelMin = ReadF32(d + 56);
  fTangentialAccelMax = ReadF32(d + 60);
  fSizeStart = ReadF32(d + 64);
  fSizeEnd = ReadF32(d + 68);
  fSizeVar = ReadF32(d + 72);
  fSpinStart = ReadF32(d + 76);
  fSpinEnd = ReadF32(d + 80);
  fSpinVar = ReadF32(d + 84);
  colColorStart = {ReadF32(d + 88), ReadF32(d + 92), ReadF32(d + 96), ReadF32(d + 100)};
  colColorEnd = {ReadF32(d + 104), ReadF32(d + 108), ReadF32(d + 112), ReadF32(d + 116)};
  fColorVar = ReadF32(d + 120);
  fAlphaVar = ReadF32(d + 124);
  return true;
}

void luxParticleSystemInfo::WriteTo(unsigned char* d) const {
  std::memset(d, 0, kFileSize);
  WriteU32(d + 4, static_cast<uint32_t>(nEmission));
  WriteF32(d + 8, fLifetime);
  WriteF32(d + 12, fParticleLifeMin);
  WriteF32(d + 16, fParticleLifeMax);
  WriteF32(d + 20, fDirection);
  WriteF32(d + 24, fSpread);
  d[28] = bRelative ? 1 : 0;
  WriteF32(d + 32, fSpeedMin);
  WriteF32(d + 36, fSpeedMax);
  WriteF32(d + 40, fGravityMin);
  WriteF32(d + 44, fGravityMax);
  WriteF32(d + 48, fRadialAccelMin);
  WriteF32(d + 52, fRadialAccelMax);
  WriteF32(d + 56, fTangentialAccelMin);
  WriteF32(d + 60, fTangentialAccelMax);
  WriteF32(d + 64, fSizeStart);
  WriteF32(d + 68, fSizeEnd);
  WriteF32(d + 72, fSizeVar);
  WriteF32(d + 76, fSpinStart);
  WriteF32(d + 80, fSpinEnd);
  WriteF32(d + 84, fSpinVar);
  const float colours[8] = {colColorStart.r, colColorStart.g, colColorStart.b, colColorStart.a,
                            colColorEnd.r,   colColorEnd.g,   colColorEnd.b,   colColorEnd.a};
  for (int i = 0; i < 8; ++i) WriteF32(d + 88 + 4 * i, colours[i]);
  WriteF32(d + 120, fColorVar);
  WriteF32(d + 124, fAlphaVar);
}

luxParticleSystem::luxParticleSystem(const std::string& fileName, luxSprite* sprite) {
  std::string data;
  // A missing or short file leaves info as it was built; the sprite is set and Init runs either
  // way.
  if (lux::res::LoadFile(fileName, data)) {
    if (!info.ReadFrom(reinterpret_cast<const unsigned char*>(data.data()), data.size())) {
      lux::res::WriteLog("Particle system " + LogSafeText(fileName) + " is shorter than 128 bytes.");
    }
  }
  info.sprite = sprite;
  Init();
}

luxParticleSystem::luxParticleSystem(const luxParticleSystemInfo& i) : info(i) { Init(); }

void luxParticleSystem::Init() {
  vecPrevLocation = vecLocation = luxVector();
  offsetX = offsetY = 0;
  scale = 1.0f;
  fEmissionResidue = 0;
  nParticlesAlive = 0;
  fAge = kStopped;
  trackBounds = false;
  rectBoundingBox.Reset();
}

void luxParticleSystem::SetEmitterPosition(float x, float y) {
  // While stopped, the previous position jumps along too, so the first emission is not spread over
  // the path from an old position.
  vecPrevLocation = fAge == kStopped ? luxVector(x, y) : vecLocation;
  vecLocation = luxVector(x, y);
}

// A lifetime of exactly -1 means emitting until Stop.
void luxParticleSystem::Fire() { fAge = info.fLifetime == -1.0f ? kEndless : 0.0f; }

void luxParticleSystem::FireAt(float x, float y) {
  fAge = kStopped;
  SetEmitterPosition(x, y);
  Fire();
}

void luxParticleSystem::Stop(bool kill) {
  fAge = kStopped;
  if (kill) {
    nParticlesAlive = 0;
    rectBoundingBox.Reset();
  }
}

void luxParticleSystem::Step(float dt) {
  // A step of no time, a negative one or a broken one changes nothing.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;

  // Only a non-negative age counts towards the lifetime; once the lifetime is reached, emission
  // stops.
  if (fAge >= 0.0f) {
    fAge += dt;
    if (fAge >= info.fLifetime) fAge = kStopped;
  }
  if (trackBounds) rectBoundingBox.Reset();

  for (int i = 0; i < nParticlesAlive;) {
    luxParticle& p = particles[i];
    p.age += dt;
    if (p.age >= p.terminalAge) {
      --nParticlesAlive;
      // The last particle fills the gap and i stays put, so the moved particle is still stepped
      // this time; order is not kept.
      p = particles[nParticlesAlive];
      continue;
    }
    // Unit vector from the emitter; a particle on the emitter has none.
    luxVector u = p.location - vecLocation;
    u.MakeUnit();
    // Radial acceleration pushes along u, tangential acceleration along u turned a quarter turn,
    // (-u.y, u.x).
    luxVector accel = u * p.radialAccel + luxVector(-u.y, u.x) * p.tangentialAccel;
    p.velocity += accel * dt;
    p.velocity.y += p.gravity * dt;
    p.location += p.velocity * dt;
    p.spin += p.spinDelta * dt;
    p.size += p.sizeDelta * dt;
    p.color.r += p.colorDelta.r * dt;
    p.color.g += p.colorDelta.g * dt;
    p.color.b += p.colorDelta.b * dt;
    p.color.a += p.colorDelta.a * dt;
    if (trackBounds) rectBoundingBox.AddPoint(p.location.x, p.location.y);
    ++i;
  }

  if (fAge != kStopped) {
    // Fractions carry over: 30 per second over 0.05 s gives 1.5, so one particle now and 0.5
    // towards the next step.
    float needed = dt * static_cast<float>(info.nEmission) + fEmissionResidue;
    // No step can make more than the whole array.
    if (!std::isfinite(needed)) needed = 0.0f;
    if (needed > static_cast<float>(kMaxParticles)) needed = static_cast<float>(kMaxParticles);
    if (needed < -1.0f) needed = 0.0f;
    int count = static_cast<int>(needed);
    fEmissionResidue = needed - static_cast<float>(count);

    // When the array is full, the rest of count is dropped; only the fraction was carried.
    for (int made = 0; made < count && nParticlesAlive < kMaxParticles; ++made) {
      luxParticle& p = particles[nParticlesAlive];
      p.age = 0.0f;
      p.terminalAge = R(info.fParticleLifeMin, info.fParticleLifeMax);
      float t = R(0.0f, 1.0f);
      // A random point on the segment the emitter moved along this step, so fast movement leaves a
      // trail instead of clumps.
      p.location = vecPrevLocation + (vecLocation - vecPrevLocation) * t;
      p.location.x += R(-2.0f, 2.0f);
      p.location.y += R(-2.0f, 2.0f);
      // The spread is centred on fDirection shifted by -pi/2: direction 0 with spread 0 gives
      // angle -pi/2, velocity (0, -speed).
      float angle = R(0.0f, info.fSpread) + info.fDirection - kPi / 2 - info.fSpread * 0.5f;
      // Relative emitters add the angle back along the emitter's movement: moving towards +x,
      // direction 0 gives angle pi, so particles go back the way the emitter came.
      if (info.bRelative)
        angle += std::atan2(vecPrevLocation.y - vecLocation.y, vecPrevLocation.x - vecLocation.x) + kPi / 2;
      float speed = R(info.fSpeedMin, info.fSpeedMax);
      p.velocity = luxVector(std::cos(angle), std::sin(angle)) * speed;
      p.gravity = R(info.fGravityMin, info.fGravityMax);
      p.radialAccel = R(info.fRadialAccelMin, info.fRadialAccelMax);
      p.tangentialAccel = R(info.fTangentialAccelMin, info.fTangentialAccelMax);
      // The start value is picked between fSizeStart and the point fSizeVar of the way to
      // fSizeEnd; spin and colour work the same way.
      p.size = R(info.fSizeStart, info.fSizeStart + (info.fSizeEnd - info.fSizeStart) * info.fSizeVar);
      p.spin = R(info.fSpinStart, info.fSpinStart + (info.fSpinEnd - info.fSpinStart) * info.fSpinVar);
      const luxFloatColor& s = info.colColorStart;
      const luxFloatColor& e = info.colColorEnd;
      p.color.r = R(s.r, s.r + (e.r - s.r) * info.fColorVar);
      p.color.g = R(s.g, s.g + (e.g - s.g) * info.fColorVar);
      p.color.b = R(s.b, s.b + (e.b - s.b) * info.fColorVar);
      p.color.a = R(s.a, s.a + (e.a - s.a) * info.fAlphaVar);

      // A particle with no lifetime dies at once (and would divide by zero).
      if (!(p.terminalAge > 0.0f)) continue;
      const float life = p.terminalAge;
      // Per-second deltas bring each value to its end value at terminalAge: a size of 2 with end
      // 10 over 4 s gives 2 per second.
      p.sizeDelta = (info.fSizeEnd - p.size) / life;
      p.spinDelta = (info.fSpinEnd - p.spin) / life;
      p.colorDelta.r = (e.r - p.color.r) / life;
      p.colorDelta.g = (e.g - p.color.g) / life;
      p.colorDelta.b = (e.b - p.color.b) / life;
      p.colorDelta.a = (e.a - p.color.a) / life;
      if (trackBounds) rectBoundingBox.AddPoint(p.location.x, p.location.y);
      // Only now is the slot counted live; a particle skipped above leaves its slot for the next
      // one.
      ++nParticlesAlive;
    }
  }

  vecPrevLocation = vecLocation;
}
