/*
 * Owns one particle system per entity: Load builds it from a particle file and a sprite, and it is
 * deleted on reload or destruction. The first Update fires it at the entity's position unless
 * SetGeneration has already decided. Later updates move the emitter to the entity and step it.
 * Render draws it only while particles are alive, faded by the screen opacity when that option is
 * on.
 */
#include "Orrery/Engine/ParticleSystemEntity.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/ResourceNames.h"
#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/ScriptLocation.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/files/luxResourceIO.h"
#include "platform/resources/luxScriptResources.h"

namespace Orrery {

CParticleSystemEntity::~CParticleSystemEntity() { delete mSystem; }

void CParticleSystemEntity::LoadParticleSystem(const std::string& fileName, luxSprite* sprite) {
  // The plain load has no sprite name, so a missing sprite warns without a name hint.
  Load("LoadParticleSystem", fileName, sprite, nullptr);
}

void CParticleSystemEntity::LoadParticleSystemNamed(const std::string& call, const std::string& fileName,
                                                    const std::string& spriteName) {
  luxScriptResources* resources = SOLVFramework::GetResourceScript();
  // A missing resource script or an unknown name both reach Load as a null sprite and give the
  // sprite warning.
  Load(call, fileName, resources ? resources->FindSprite(spriteName) : nullptr, &spriteName);
}

void CParticleSystemEntity::Load(const std::string& call, const std::string& fileName, luxSprite* sprite,
                                 const std::string* spriteName) {
  // The old system goes first, so a failed load leaves the entity with no system rather than the
  // previous one.
  delete mSystem;
  mSystem = nullptr;
  std::string data;
  luxParticleSystemInfo info;
  // Covers both a file that cannot be loaded and data that ReadFrom rejects; the warning adds any
  // Particle declaration of that name.
  if (!lux::res::LoadFile(fileName, data) ||
      !info.ReadFrom(reinterpret_cast<const unsigned char*>(data.data()), data.size())) {
    CGameLog::Instance().Warning("(" + call + ") The particle system " + fileName + " cannot be read" +
                                 ParticleFileHint(fileName) + "; nothing is drawn." + lux::ScriptLocationSuffix());
    return;
  }
  if (!sprite) {
    CGameLog::Instance().Warning("(" + call + ") The particle system " + fileName + " has no sprite" +
                                 (spriteName ? SpriteNameHint(*spriteName) : std::string()) + "; nothing is drawn." +
                                 lux::ScriptLocationSuffix());
    return;
  }
  // The sprite is checked only after the file reads, so a bad file warns about the file alone.
  info.sprite = sprite;
  mSystem = new luxParticleSystem(info);
  // Places the emitter at the entity now, so a later Fire without a position starts there.
  mSystem->SetEmitterPosition(GetScrX(), GetScrY());
}

void CParticleSystemEntity::SetGeneration(bool on) {
  // Set even without a system, so the first Update never fires one that a script has switched off
  // or on.
  mStarted = true;
  if (!mSystem) return;
  // Fired where the entity is now: a system fired at the place it was loaded at would
  // spread its first step's particles along the way from there to the entity.
  if (on)
    mSystem->FireAt(GetScrX(), GetScrY());
  else
    mSystem->Stop(false);
}

void CParticleSystemEntity::Update(float dt) {
  if (!mSystem) return;
  // The first update only fires at the current screen position and does not step, so the first
  // step comes on the next frame.
  if (!mStarted) {
    mStarted = true;
    mSystem->SetEmitterPosition(GetScrX(), GetScrY());
    mSystem->Fire();
    return;
  }
  // A hidden entity's system is not stepped: its particles stop where they are.
  if (!IsVisible()) return;
  // The emitter follows the entity before the step, so new particles start
  // where the entity is now.
  mSystem->SetEmitterPosition(GetScrX(), GetScrY());
  if (!mAffectedByAngle) {
    mSystem->Step(dt);
    return;
  }
  // Adds the screen angle for this step only and restores it afterwards. For example, a direction
  // of 90 with an angle of 30 steps at 120, and info keeps 90, so the angle is never added twice.
  const float direction = mSystem->info.fDirection;
  mSystem->info.fDirection = direction + GetScrAngle();
  mSystem->Step(dt);
  mSystem->info.fDirection = direction;
}

void CParticleSystemEntity::Render() {
  if (!mSystem || mSystem->GetParticlesAlive() == 0) return;
  // Without the opacity option, the particles are drawn whatever the entity's visibility. With it,
  // they are drawn only while visible, faded by the screen opacity.
  if (!mAffectedByOpacity) {
    mSystem->DrawParticles();
  } else if (IsVisible()) {
    mSystem->DrawParticlesFaded(GetScrOpacity());
  }
}

CParticleSystemEntity* CreateParticleSystemEntity(const std::string& fileName, const std::string& spriteName) {
  auto* e = new CParticleSystemEntity();
  // Queued before loading, so the entity is in the list and returned even when the load leaves it
  // without a system.
  if (CEntityManager* list = e->GetEntityManager()) list->AddEntity(e);
  e->LoadParticleSystemNamed("CreateParticleSystemEntity", fileName, spriteName);
  return e;
}

}  // namespace Orrery
