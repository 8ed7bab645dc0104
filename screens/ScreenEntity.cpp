#include "screens/ScreenEntity.h"

#include <vector>

namespace Orrery {

CScreenEntity::CScreenEntity(const std::string& name) { SetName(name); }

void CScreenEntity::Update(float dt) { FadeStep(dt); }

void CScreenEntity::FadeStep(float dt) {
  // The screen fades its own opacity; its parents' opacity applies when it is
  // drawn, so a faded parent never compounds into the screen's value.
  float b = GetOpacity();
  if (mShowing) {
    b += mFadeSpeed * dt;
    SetOpacity(b);
    if (b >= 1.0f) mShowing = false;
  }
  if (mHiding) {
    b -= mFadeSpeed * dt;
    SetOpacity(b);
    if (b <= 0.0f) {
      mHiding = false;
      CEntity::Hide();
      if (mDestroyAfterFade)
        Destroy();
      else
        CEntity::Stop();
    }
  }
}

namespace {
// The children as they are now: a child's Stop or Go may change the list.
std::vector<SOLVFramework::CEntity*> Snapshot(const SOLVFramework::CEntity& e) {
  return std::vector<SOLVFramework::CEntity*>(e.GetChildren().begin(), e.GetChildren().end());
}
}  // namespace

void CScreenEntity::StopChildren() {
  for (SOLVFramework::CEntity* child : Snapshot(*this)) child->Stop();
}

void CScreenEntity::GoChildren() {
  for (SOLVFramework::CEntity* child : Snapshot(*this)) child->Go();
}

void CScreenEntity::ScreenShow() {
  mShowing = true;
  mHiding = false;
  CEntity::Show();
  CEntity::Go();
  GoChildren();
}

void CScreenEntity::ScreenHide() {
  mHiding = true;
  mShowing = false;
  StopChildren();
}

void CScreenEntity::ScreenDestroy() {
  mDestroyAfterFade = true;
  mHiding = true;
  mShowing = false;
  // A screen paused by a completed hide would never run the fade that destroys it.
  CEntity::Go();
  StopChildren();
}

void CScreenEntity::Stop() {
  CEntity::Stop();
  for (SOLVFramework::CEntity* child : Snapshot(*this))
    if (dynamic_cast<IScreenMediaChild*>(child)) child->Stop();
}

void CScreenEntity::Go() {
  CEntity::Go();
  for (SOLVFramework::CEntity* child : Snapshot(*this))
    if (dynamic_cast<IScreenMediaChild*>(child)) child->Go();
}

}  // namespace Orrery
