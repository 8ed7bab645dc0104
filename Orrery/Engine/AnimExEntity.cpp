/*
 * A script-facing animation entity. SetAnimRef looks up an animation declared in the resource
 * script and gives the entity its own copy; when the name is not declared, it clears the animation
 * and warns. The picture setters forward to the current animation when there is one. SetColor
 * tints the animation's vertices and also sets the entity's draw colour. CreateAnimationEntity
 * allocates an entity and registers it with its entity manager when one is available.
 */
#include "Orrery/Engine/AnimExEntity.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/ResourceNames.h"
#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/ScriptLocation.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/files/TextConvert.h"
#include "platform/resources/luxScriptResources.h"

namespace Orrery {

CAnimExEntity::~CAnimExEntity() = default;

void CAnimExEntity::SetAnimRef(const std::string& name) {
  luxScriptResources* resources = SOLVFramework::GetResourceScript();
  // With no resource script loaded, the name is handled like an undeclared one.
  luxAnimation* declared = resources ? resources->FindAnimation(name) : nullptr;
  if (declared) {
    SetAnimationCopy(*declared);
    return;
  }
  // The old animation is dropped even on a failed lookup, so the previous picture never stays on
  // screen. An empty name clears it without a warning.
  SetAnimation(nullptr);
  if (!name.empty())
    CGameLog::Instance().Warning("No Animation \"" + LogSafeText(name) + "\" is declared" +
                                 OtherDeclarationsHint(name, {RES_ANIMATION}) +
                                 "; the animation entity shows nothing." + lux::ScriptLocationSuffix());
}

void CAnimExEntity::SetHotSpot(float x, float y) {
  if (luxAnimation* a = GetAnimation()) a->SetHotSpot(x, y);
}

void CAnimExEntity::Play() {
  if (luxAnimation* a = GetAnimation()) a->Play();
}

void CAnimExEntity::SetFrame(int frame) {
  if (luxAnimation* a = GetAnimation()) a->SetFrame(frame);
}

void CAnimExEntity::SetFlip(bool flipX, bool flipY, bool flipHotSpot) {
  if (luxAnimation* a = GetAnimation()) a->SetFlip(flipX, flipY, flipHotSpot);
}

void CAnimExEntity::SetBlendMode(int mode) {
  if (luxAnimation* a = GetAnimation()) a->SetBlendMode(mode);
}

void CAnimExEntity::SetMode(int mode) {
  if (luxAnimation* a = GetAnimation()) a->SetMode(mode);
}

// The animation's corners and the draw colour; the colour written back to the
// corners after each draw stays the one the animation had when it was set.
void CAnimExEntity::SetColor(const std::string& text) {
  const uint32_t color = ParseColorString(text);
  // The colour is parsed once, and the same value feeds both the vertices and the base draw
  // colour.
  if (luxAnimation* a = GetAnimation()) a->SetVertexColor(color, -1);
  CAnimEntity::SetColor(color);
}

void CAnimExEntity::SetPosXY(float x, float y) { SetXY(x, y); }

void CAnimExEntity::SetScaleXY(float sx, float sy) {
  SetScaleX(sx);
  SetScaleY(sy);
}

CAnimExEntity* CreateAnimationEntity() {
  auto* e = new CAnimExEntity();
  // With no entity manager, the entity is returned unregistered, and the caller holds the only
  // pointer to it.
  if (CEntityManager* list = e->GetEntityManager()) list->AddEntity(e);
  return e;
}

}  // namespace Orrery
