/*
 * A game object that owns one picture through COwnedPicture and draws it with its parent's screen
 * opacity, scale and angle folded in. It also keeps a list of particle-system entities attached as
 * its children. Each entry stores the entity together with its life token. Every query first drops
 * the entries whose token reports the entity gone, so indices count only living systems.
 * Destruction stops and destroys the living systems, then asks the owning screen to forget the
 * object.
 */
#include "Orrery/Engine/GameObjectBase.h"

#include <algorithm>
#include <cstdint>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/ParticleSystemEntity.h"
#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/LiveObject.h"
#include "platform/core/RandomGenerator.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/resources/luxScriptResources.h"

namespace Orrery {

namespace {

// Takes the picture for the object named `name`: a row when it is none or
// another object's (that object keeps it; this one draws nothing).
void TakePicture(COwnedPicture& slot, CAnimation* picture, const std::string& name) {
  // A null picture is only logged; the slot is not touched.
  if (!picture) {
    CGameLog::Instance().Warning("\"" + name + "\": no picture was given; the object draws nothing");
    return;
  }
  // Reset refuses a picture that another object already owns, and the object then keeps what its
  // slot held.
  if (!slot.reset(picture))
    CGameLog::Instance().Warning("\"" + name + "\": the picture already belongs to another object (the " +
                                 PictureOwnerText(picture) +
                                 "); it is not taken (hand each object a picture of its own, or use SetAnimation to "
                                 "copy one)");
}

}  // namespace

CGameObjectBase::CGameObjectBase(const std::string& name, CAnimation* picture, float x, float y, float z, float angle,
                                 float hscale, float vscale)
    : mPicture(this) {
  TakePicture(mPicture, picture, name);
  // Re-read from the slot, because after a refused hand-over the local pointer still names another
  // object's picture. From here on, only what was actually taken (possibly null) is used.
  picture = mPicture.get();
  SetName(name);
  // The top byte of corner 0's colour is its alpha. A fully transparent picture starts the object
  // at opacity 0; any other picture, or none, starts it at 1.
  SetOpacity(picture && (picture->GetColor(0) >> 24) == 0 ? 0.0f : 1.0f);
  // Only a picture with positive speed starts playing.
  if (picture && picture->GetSpeed() > 0.0f) picture->Play();
  SetXY(x, y);
  SetZ(z);
  SetAngle(angle);
  SetScaleX(hscale);
  SetScaleY(vscale);
}

CGameObjectBase::~CGameObjectBase() {
  // The particle systems go first; a null mOwnerScreen means no screen holds the object.
  ResetParticleSystem();
  if (mOwnerScreen) mOwnerScreen->ForgetGameObject(this);
}

luxAnimation* CGameObjectBase::GetHeldPicture() const { return mPicture.get(); }

void CGameObjectBase::SetAnimation(const CAnimation* picture) {
  // Null, or the object's own picture, changes nothing. Otherwise the object owns a copy and the
  // caller keeps the original.
  if (!picture || picture == mPicture.get()) return;
  mPicture.reset(new CAnimation(*picture));
}

void CGameObjectBase::ReplaceAnimation(CAnimation* picture) {
  if (!picture || picture == mPicture.get()) return;
  // Unlike SetAnimation, this takes the given picture itself rather than a copy.
  TakePicture(mPicture, picture, GetName());  // another object's: the object keeps its own
}

void DiscardHandedPicture(CAnimation* picture) {
  // Only a picture without an owner is freed; one that an object took is left to that object.
  if (picture && !picture->GetOwner()) delete picture;
}

void CGameObjectBase::Update(float dt) {
  // The picture advances only while the object is visible, so a hidden object holds its frame.
  if (mPicture && IsVisible()) mPicture->Advance(dt);
  ForgetDeadParticleSystems();
  if (!mPicture) return;
  float hx = 0, hy = 0;
  mPicture->GetHotSpot(&hx, &hy);
  const float w = mPicture->GetWidth(), h = mPicture->GetHeight();
  for (const SAttachedParticleSystem& s : mParticleSystems) {
    if (!s.follow) continue;
    // Each following system moves every frame to a random integer point of the picture's
    // rectangle, measured from the hot spot. For a 100x50 picture with hot spot (50, 25), x falls
    // between -50 and 50 and y between -25 and 25.
    RandomGenerator& random = RandomGenerator::Shared();
    const int x = random.Int(static_cast<int>(-hx), static_cast<int>(w - hx));
    const int y = random.Int(static_cast<int>(-hy), static_cast<int>(h - hy));
    s.entity->SetXY(static_cast<float>(x), static_cast<float>(y));
  }
}

CParticleSystemEntity* CGameObjectBase::AddParticleSystem(const std::string& fileName, const std::string& spriteName,
                                                          bool follow) {
  CParticleSystemEntity* entity = NewParticleSystemEntity();
  entity->LoadParticleSystemNamed("AddParticleSystem", fileName, spriteName);
  return AttachParticleSystem(entity, follow);
}

CParticleSystemEntity* CGameObjectBase::AddParticleSystem(const std::string& fileName, luxSprite* sprite, bool follow) {
  CParticleSystemEntity* entity = NewParticleSystemEntity();
  entity->LoadParticleSystem(fileName, sprite);
  return AttachParticleSystem(entity, follow);
}

CParticleSystemEntity* CGameObjectBase::NewParticleSystemEntity() {
  auto* entity = new CParticleSystemEntity();
  entity->SetZ(0.001f);
  // Attached before it loads, so that the emitter starts at the object, not at the screen's corner.
  entity->AttachTo(this);
  return entity;
}

CParticleSystemEntity* CGameObjectBase::AttachParticleSystem(CParticleSystemEntity* entity, bool follow) {
  // Fired now: the entity's first update does not fire it again.
  entity->SetGeneration(true);
  if (CEntityManager* list = entity->GetEntityManager()) list->AddEntity(entity);
  ForgetDeadParticleSystems();
  // The life token lets later calls notice that the entity was destroyed, without reading the
  // entity itself.
  mParticleSystems.push_back({entity, entity->GetLifeToken(), follow});
  return entity;
}

void CGameObjectBase::ForgetDeadParticleSystems() const {
  // Const getters call this too, so pruning happens on reads as well.
  mParticleSystems.erase(std::remove_if(mParticleSystems.begin(), mParticleSystems.end(),
                                        [](const SAttachedParticleSystem& s) { return !s.life->alive; }),
                         mParticleSystems.end());
}

bool CGameObjectBase::HasParticleSystem() const {
  ForgetDeadParticleSystems();
  return !mParticleSystems.empty();
}

CParticleSystemEntity* CGameObjectBase::GetParticleSystem(int index) const {
  ForgetDeadParticleSystems();
  // The index counts only the systems still living after pruning.
  if (index < 0 || static_cast<size_t>(index) >= mParticleSystems.size()) {
    CGameLog::Instance().Warning("Orrery/Engine/GameObjectBase.cpp(" + std::to_string(__LINE__) + ") " +
                                 __PRETTY_FUNCTION__ + ": Attempt to access non-existent ParticleSystem");
    return nullptr;
  }
  return mParticleSystems[static_cast<size_t>(index)].entity;
}

namespace {

void StopAndDestroy(CParticleSystemEntity* entity) {
  if (luxParticleSystem* system = entity->GetParticleSystem()) system->Stop(true);
  entity->Destroy();
}

}  // namespace

void CGameObjectBase::DeleteParticleSystem(int index) {
  ForgetDeadParticleSystems();
  if (index < 0 || static_cast<size_t>(index) >= mParticleSystems.size()) {
    CGameLog::Instance().Warning("Orrery/Engine/GameObjectBase.cpp(" + std::to_string(__LINE__) + ") " +
                                 __PRETTY_FUNCTION__ + ": Attempt to delete non-existent ParticleSystem");
    return;
  }
  CParticleSystemEntity* entity = mParticleSystems[static_cast<size_t>(index)].entity;
  // Dropped from the list before it is stopped and destroyed.
  mParticleSystems.erase(mParticleSystems.begin() + index);
  StopAndDestroy(entity);
}

void CGameObjectBase::ResetParticleSystem() {
  std::vector<SAttachedParticleSystem> systems;
  // Swapped out first, so the member list is already empty before any entity is stopped or
  // destroyed.
  systems.swap(mParticleSystems);
  for (const SAttachedParticleSystem& s : systems)
    if (s.life->alive) StopAndDestroy(s.entity);
}

void CGameObjectBase::Render() {
  if (!mPicture) return;
  const SOLVFramework::CEntity* parent = GetParent();
  const float opacity = parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
  // Written negated so that a NaN opacity also draws nothing.
  if (!(opacity > 0.0f)) return;
  const float kx = parent ? parent->GetScrScaleX() * GetScaleX() : GetScaleX();
  const float ky = parent ? parent->GetScrScaleY() * GetScaleY() : GetScaleY();
  ClipToVisibleRect(GetScrX(), GetScrY(), kx, ky);
  BeginClipping();
  const uint32_t c = mPicture->GetColor(0);
  // Every corner gets its own colour back after the draw.
  const uint32_t corners[4] = {c, mPicture->GetColor(1), mPicture->GetColor(2), mPicture->GetColor(3)};
  // Alpha 200 at opacity 0.5 gives 100. An opacity above 1 counts as 1, so the alpha never exceeds
  // the picture's own.
  const float a = static_cast<float>(c >> 24) * (opacity > 1.0f ? 1.0f : opacity);
  // The draw colour is corner 0's RGB with the scaled alpha.
  mPicture->SetVertexColor((static_cast<uint32_t>(a) << 24) | (c & 0xFFFFFFu), -1);
  const float rotation = parent ? parent->GetScrAngle() + GetAngle() : GetAngle();
  mPicture->DrawTransformed(GetScrX(), GetScrY(), rotation, kx, ky);
  // Puts each corner's saved colour back, so the scaling never accumulates across frames.
  for (int i = 0; i < 4; ++i) mPicture->SetVertexColor(corners[i], i);
  EndClipping();
}

}  // namespace Orrery
