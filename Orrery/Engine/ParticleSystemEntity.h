#pragma once
// An entity that carries one particle system: its emitter follows the entity's
// screen position, it is stepped in the entity's update and drawn in the
// entity's place in the render order. Options let the screen angle turn the
// emission direction and the screen opacity fade the particles.

#include <string>

#include "framework/Entity.h"

class luxParticleSystem;
class luxSprite;

namespace Orrery {

class CParticleSystemEntity : public SOLVFramework::CEntity {
 public:
  CParticleSystemEntity() = default;
  ~CParticleSystemEntity() override;

  // Replaces the system with a new one from the particle file, drawing its
  // particles with the sprite. A file that cannot be read (or is too short) or
  // no sprite leaves the entity without a system, with a warning.
  virtual void LoadParticleSystem(const std::string& fileName, luxSprite* sprite);
  // The scripts' load: the sprite is the resource script's Sprite of that
  // name. The warning of a file that cannot be read or a name that is no
  // Sprite names the script call (`call`), says what the names are instead
  // (a Particle declaration: its file and sprite) and where the script is.
  void LoadParticleSystemNamed(const std::string& call, const std::string& fileName, const std::string& spriteName);

  luxParticleSystem* GetParticleSystem() const { return mSystem; }
  // true: the system fires; false: emission stops while living particles go
  // on. Either way the first update no longer fires it.
  void SetGeneration(bool on);
  void SetAffectedByEntityAngle(bool on) { mAffectedByAngle = on; }
  void SetAffectedByOpacity(bool on) { mAffectedByOpacity = on; }
  bool IsStarted() const { return mStarted; }

  void Update(float dt) override;
  void Render() override;

 private:
  void Load(const std::string& call, const std::string& fileName, luxSprite* sprite, const std::string* spriteName);

  luxParticleSystem* mSystem = nullptr;
  bool mStarted = false;
  bool mAffectedByAngle = false;
  bool mAffectedByOpacity = false;
};

// The script factory "CreateParticleSystemEntity": the sprite is a sprite
// resource of the resource script; the entity is queued into the entity list.
CParticleSystemEntity* CreateParticleSystemEntity(const std::string& fileName, const std::string& spriteName);

}  // namespace Orrery
