// Drawing side of the particle system: every particle is the system's sprite,
// coloured, scaled and rotated per particle.
#include "platform/drawing/luxParticleSystem.h"
#include "platform/drawing/luxSprite.h"

uint32_t luxParticleSystem::ParticleColor(const luxParticle& p, uint32_t spriteColor, float opacity) const {
  // Components outside 0..1 are clamped rather than spilling into their
  // neighbours.
  auto channel = [](float v) -> uint32_t {
    float s = v * 255.0f;
    if (!(s > 0.0f)) return 0;
    if (s > 255.0f) return 255;
    return static_cast<uint32_t>(s);
  };
  uint32_t a = channel(p.color.a * opacity);
  if (info.colColorStart.r < 0.0f) return (spriteColor & 0x00FFFFFFu) | (a << 24);
  return (a << 24) | (channel(p.color.r) << 16) | (channel(p.color.g) << 8) | channel(p.color.b);
}

void luxParticleSystem::DrawParticles() { Draw(1.0f); }

void luxParticleSystem::DrawParticlesFaded(float opacity) { Draw(opacity); }

void luxParticleSystem::Draw(float opacity) {
  luxSprite* sprite = info.sprite;
  if (!sprite || nParticlesAlive == 0) return;
  const uint32_t spriteColor = sprite->GetColor(0);
  for (int i = 0; i < nParticlesAlive; ++i) {
    const luxParticle& p = particles[i];
    sprite->SetVertexColor(ParticleColor(p, spriteColor, opacity), -1);
    sprite->DrawTransformed(offsetX + p.location.x * scale, offsetY + p.location.y * scale, p.spin * p.age,
                            p.size * scale, 0.0f);
  }
  sprite->SetVertexColor(spriteColor, -1);
}
