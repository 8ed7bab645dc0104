#include "screens/ScreenEntity.h"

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

// Ends the presses of every control below `entity` (EndPresses runs no
// script, so the tree stays as it is during the walk).
void EndPressesBelow(const SOLVFramework::CEntity& entity) {
  for (SOLVFramework::CEntity* child : entity.GetChildren()) {
    if (auto* control = dynamic_cast<CGUIControl*>(child)) control->EndPresses();
    EndPressesBelow(*child);
  }
}

}  // namespace

// A child's Stop or Go may run a script (a button's leave and enter handlers),
// which may change the children or delete a later one (the script's own,
// collected): the walk takes the children as they are now and skips each one
// that is gone when its turn comes.
//
// Stop reaches the direct children; a control deeper in the screen (a button
// on a group entity, in another button) is paused through its parent, which
// keeps its press: it would hear the release when the screen is shown again
// and run its action then, however long after the player let go. Its press
// ends here as well.
void CScreenEntity::StopChildren() {
  ForEachLiveChild([](SOLVFramework::CEntity* child) { child->Stop(); });
  EndPressesBelow(*this);
}

void CScreenEntity::GoChildren() {
  ForEachLiveChild([](SOLVFramework::CEntity* child) { child->Go(); });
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
  ForEachLiveChild([](SOLVFramework::CEntity* child) {
    if (dynamic_cast<IScreenMediaChild*>(child)) child->Stop();
  });
}

void CScreenEntity::Go() {
  CEntity::Go();
  ForEachLiveChild([](SOLVFramework::CEntity* child) {
    if (dynamic_cast<IScreenMediaChild*>(child)) child->Go();
  });
}

}  // namespace Orrery
