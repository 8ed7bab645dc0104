#pragma once
// Key-frame effectors with a delayed start and a life-time window (the target is
// shown while the current time lies inside the window, hidden outside), and the
// same effector entering the entity list by itself.

#include <string>

#include "framework/AnimationEffector.h"

namespace Orrery {

class CAnimationEffectorEx : public SOLVFramework::CAnimationEffector {
 public:
  // While a composition element updates or rewinds its effector it installs this
  // handler, which then decides the target's visibility instead of the plain
  // entity rule (composition elements have their own visibility).
  using CompositionVisibility = void (*)(SOLVFramework::CEntity* target, bool inside);
  static CompositionVisibility sCompositionVisibility;

  CAnimationEffectorEx() = default;
  ~CAnimationEffectorEx() override = default;

  void Update(float dt) override;

  void PlayAt(float delay);
  void SetLifeTime(float start, float end);
  void SetToStart();
  void SetToFinish();
  void ApplyLifeTime();

  bool IsDelayPending() const { return mDelayPending; }
  bool IsLifeTimeOn() const { return mLifeTimeOn; }
  float GetDelayLeft() const { return mDelayLeft; }
  float GetLifeStart() const { return mLifeStart; }
  float GetLifeEnd() const { return mLifeEnd; }

 protected:
  bool mDelayPending = false;
  bool mLifeTimeOn = false;
  float mDelayLeft = 0.0f;
  float mLifeStart = 0.0f;
  float mLifeEnd = 0.0f;
};

class CAutoRegisterAnimationEffector : public CAnimationEffectorEx {
 public:
  // Queued into the entity list, which owns it from then on.
  CAutoRegisterAnimationEffector();
  ~CAutoRegisterAnimationEffector() override = default;

  using CAnimationEffectorEx::AttachTo;
  // Attaches to the entity found by its full name; logs a warning when none is.
  void AttachTo(const std::string& name);
};

}  // namespace Orrery
