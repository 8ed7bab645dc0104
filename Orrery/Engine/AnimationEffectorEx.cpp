/*
 * Extends the key-frame effector with a start delay and a life-time window. Update counts the
 * delay down before the base update runs. After each update or seek, ApplyLifeTime shows or hides
 * the target according to the window, unless an installed composition handler decides instead. The
 * auto-registering subclass queues itself into the entity list on construction and can attach to
 * an entity by name.
 */
#include "Orrery/Engine/AnimationEffectorEx.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "framework/EntityManager.h"

namespace Orrery {

// Null means the plain entity visibility rule applies.
CAnimationEffectorEx::CompositionVisibility CAnimationEffectorEx::sCompositionVisibility = nullptr;

void CAnimationEffectorEx::Update(float dt) {
  if (mDelayPending) {
    mDelayLeft -= dt;
    // The frame that ends the delay passes its whole step to the base update. For example, with
    // 0.3 left and a step of 0.5, the base advances by 0.5, not 0.2.
    if (mDelayLeft > 0.0f) return;
    mDelayPending = false;
  }
  CAnimationEffector::Update(dt);
  ApplyLifeTime();
}

void CAnimationEffectorEx::PlayAt(float delay) {
  mDelayPending = true;
  mDelayLeft = delay;
  Play();
}

void CAnimationEffectorEx::SetLifeTime(float start, float end) {
  mLifeTimeOn = true;
  mLifeStart = start;
  mLifeEnd = end;
  // The animation time grows to reach the window's end. For example, a time of 2 with an end of 3
  // becomes 3, so a window past the last key frame is still reached.
  if (mAnimationTime < end) mAnimationTime = end;
}

void CAnimationEffectorEx::SetToStart() {
  SeekToStart();
  ApplyLifeTime();
}

void CAnimationEffectorEx::SetToFinish() {
  SeekToFinish();
  ApplyLifeTime();
}

void CAnimationEffectorEx::ApplyLifeTime() {
  SOLVFramework::CEntity* target = GetParent();
  if (!mLifeTimeOn || !target) return;
  // Both bounds are inclusive: a window from 1 to 2 shows the target at exactly 1 and exactly 2.
  const bool inside = mLifeStart <= mCurrentTime && mCurrentTime <= mLifeEnd;
  if (sCompositionVisibility) {
    sCompositionVisibility(target, inside);
    return;
  }
  // SetVisible is called only when the state actually changes.
  if (target->IsVisible() != inside) target->SetVisible(inside);
}

CAutoRegisterAnimationEffector::CAutoRegisterAnimationEffector() {
  // OnAddedToEngine runs only when queueing succeeded.
  if (QueueIntoEntityList(this)) SOLVFramework::CEntity::OnAddedToEngine();
}

void CAutoRegisterAnimationEffector::AttachTo(const std::string& name) {
  CEntityManager* list = GetEntityManager();
  SOLVFramework::CEntity* target = list ? list->FindEntityByName(name) : nullptr;
  if (!target) {
    CGameLog::Instance().Warning("Attaching to a NULL object");
    return;
  }
  CAnimationEffectorEx::AttachTo(target);
}

}  // namespace Orrery
