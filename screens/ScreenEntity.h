#pragma once
// The base of every screen: a control that comes and goes by fading its own
// opacity, can destroy itself at the end of a fade-out, pauses and resumes the
// films and sounds placed on it, and knows whether it holds the input focus.

#include <string>

#include "gui/GUIControl.h"
#include "screens/ScreenMediaChild.h"

namespace Orrery {

class CScreenEntity : public CGUIControl {
 public:
  explicit CScreenEntity(const std::string& name);

  // The fade step (a screen runs none of the control's input handling).
  void Update(float dt) override;
  void Stop() override;
  void Go() override;
  void OnFocusGained() override { mFocus = true; }
  void OnFocusLost() override { mFocus = false; }

  // A fade-out that ends in destruction. Also works on a hidden, paused screen.
  virtual void ScreenDestroy();
  virtual void ButtonPress(const std::string& name) {}
  virtual bool HasFocus() const { return mFocus; }

  void ScreenShow();
  void ScreenHide();
  float GetFadeSpeedMultiplier() const { return mFadeSpeed; }
  void SetFadeSpeedMultiplier(float speed) { mFadeSpeed = speed; }
  bool IsDestroy() const { return mDestroyAfterFade; }
  bool IsShowing() const { return mShowing; }
  bool IsHiding() const { return mHiding; }

 protected:
  void FadeStep(float dt);
  void StopChildren();
  void GoChildren();

  bool mHiding = false;
  bool mShowing = false;
  bool mDestroyAfterFade = false;
  bool mFocus = false;
  float mFadeSpeed = 1.0f;
};

}  // namespace Orrery
