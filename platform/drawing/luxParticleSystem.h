// Particle systems: up to 500 particles emitted from a moving point, moved,
// aged, coloured, scaled and spun by the parameters of an info record that
// comes from a 128-byte particle-system file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/LiveObject.h"
#include "platform/core/luxTypes.h"

class luxSprite;

// The parameters of a system. In a file: 128 bytes, little-endian, read field
// by field (offset 0 holds a pointer slot that is ignored).
struct luxParticleSystemInfo {
  static constexpr size_t kFileSize = 128;

  luxSprite* sprite = nullptr;
  int nEmission = 0;    // particles per second
  float fLifetime = 0;  // system lifetime in seconds, -1 endless
  float fParticleLifeMin = 0;
  float fParticleLifeMax = 0;
  float fDirection = 0;    // radians, 0 is up, clockwise
  float fSpread = 0;       // full width of the emission cone
  bool bRelative = false;  // direction relative to the emitter's movement
  float fSpeedMin = 0, fSpeedMax = 0;
  float fGravityMin = 0, fGravityMax = 0;
  float fRadialAccelMin = 0, fRadialAccelMax = 0;
  float fTangentialAccelMin = 0, fTangentialAccelMax = 0;
  float fSizeStart = 0, fSizeEnd = 0, fSizeVar = 0;
  float fSpinStart = 0, fSpinEnd = 0, fSpinVar = 0;
  luxFloatColor colColorStart;  // red < 0: keep the sprite's colour
  luxFloatColor colColorEnd;
  float fColorVar = 0;
  float fAlphaVar = 0;

  // Reads the record from the first 128 bytes; false (record untouched) when
  // fewer are given. The sprite is not read.
  bool ReadFrom(const unsigned char* data, size_t size);
  // Writes the 128-byte file form (the pointer slot is zero).
  void WriteTo(unsigned char* out) const;
};

struct luxParticle {
  luxVector location;
  luxVector velocity;
  float gravity;
  float radialAccel;
  float tangentialAccel;
  float spin;
  float spinDelta;
  float size;
  float sizeDelta;
  luxFloatColor color;
  luxFloatColor colorDelta;
  float age;
  float terminalAge;
};

// Scripts may hold a system that its owner deletes: a live object (see
// platform/core/LiveObject.h).
class luxParticleSystem : public Orrery::CLiveObject {
 public:
  static constexpr int kMaxParticles = 500;
  static constexpr float kStopped = -2.0f;
  static constexpr float kEndless = -1.0f;

  // Loads the info record from the particle-system file; the sprite draws the
  // particles (the system does not own it).
  luxParticleSystem(const std::string& fileName, luxSprite* sprite);
  explicit luxParticleSystem(const luxParticleSystemInfo& info);
  luxParticleSystem(const luxParticleSystem& other) = default;
  luxParticleSystem& operator=(const luxParticleSystem& other) = default;

  void Step(float dt);
  void SetEmitterPosition(float x, float y);
  void Fire();
  void FireAt(float x, float y);
  void Stop(bool kill = false);

  void DrawParticles();
  void DrawParticlesFaded(float opacity);

  int GetParticlesAlive() const { return nParticlesAlive; }
  float GetAge() const { return fAge; }
  const luxParticle& GetParticle(int i) const { return particles[i]; }
  const luxVector& GetEmitterPosition() const { return vecLocation; }
  float GetEmissionResidue() const { return fEmissionResidue; }
  // Bounding rectangle of the live particles, valid while tracking is on
  // (clean when there are none).
  const luxRect& GetBoundingBox() const { return rectBoundingBox; }
  // The ARGB colour a particle is drawn with: its own colour, or (start red
  // below 0) the sprite's colour with the particle's alpha; alpha times
  // opacity. Components are clamped to 0..255.
  uint32_t ParticleColor(const luxParticle& p, uint32_t spriteColor, float opacity) const;

  luxParticleSystemInfo info;
  float offsetX = 0, offsetY = 0;
  float scale = 1.0f;
  bool trackBounds = false;

 private:
  void Init();
  void Draw(float opacity);

  float fAge = kStopped;
  float fEmissionResidue = 0;
  luxVector vecPrevLocation;
  luxVector vecLocation;
  int nParticlesAlive = 0;
  luxRect rectBoundingBox;
  luxParticle particles[kMaxParticles];
};
