#include "gui/GUIControl.h"

#include <algorithm>
#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/AnimEntity.h"
#include "framework/Engine.h"
#include "gui/GuiInput.h"
#include "media/core/AudioManager.h"

namespace Orrery {

std::vector<CGUIControl*> gGUIControlList;

uint32_t ScaleAlpha(uint32_t colour, float opacity) { return SOLVFramework::CAnimEntity::DrawColor(colour, opacity); }

CGUIControl::CGUIControl() { gGUIControlList.push_back(this); }

CGUIControl::~CGUIControl() {
  auto it = std::find(gGUIControlList.begin(), gGUIControlList.end(), this);
  if (it != gGUIControlList.end()) gGUIControlList.erase(it);
}

void CGUIControl::SetAction(const std::string& name, const luabind::adl::object& object) {
  mAction = name;
  mActionObject.Set(object);
}

void CGUIControl::AddAttribute(const std::string& name, const AttributeValue& value) {
  auto [it, added] = mAttributes.emplace(name, value);
  if (!added && it->second != value)
    CGameLog::Instance().Warning("(SetAttribute) Control \"" + GetName() + "\": the attribute \"" + name +
                                 "\" keeps the value it was given first");
}

const CGUIControl::AttributeValue* CGUIControl::FindAttribute(const std::string& name) const {
  auto it = mAttributes.find(name);
  return it == mAttributes.end() ? nullptr : &it->second;
}

void CGUIControl::SetRect(float x, float y, float width, float height) {
  mRectX = x;
  mRectY = y;
  mRectW = width;
  mRectH = height;
}

bool CGUIControl::KeyEquivalentPressed() const { return mKeyEquivalent > 0 && GuiInput().KeyDown(mKeyEquivalent); }

void CGUIControl::Update(float /*dt*/) {
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
}

void CGUIControl::OnPositionChanged() {
  CEntity::OnPositionChanged();
  mRectX = GetScrX() - mRectW * 0.5f;
  mRectY = GetScrY() - mRectH * 0.5f;
}

bool CGUIControl::TestPoint(float px, float py) {
  const float right = mRectX + mRectW;
  const float bottom = mRectY + mRectH;
  return mRectX <= px && px <= right && mRectY <= py && py <= bottom;
}

void CGUIControl::LoseMouse() {
  if (!mMouseOver) return;
  OnMouseOver(false);
  mMouseOver = false;
}

bool CGUIControl::IsCoveredBy(const CGUIControl& other, size_t selfIndex, size_t otherIndex) const {
  const float layer = GetLayer(), otherLayer = other.GetLayer();
  if (layer != otherLayer) return layer < otherLayer;
  const float z = GetScrZ(), otherZ = other.GetScrZ();
  if (z != otherZ) return z < otherZ;
  // Equal layer and depth: the control made later has the mouse, so one click
  // never reaches two controls.
  return otherIndex > selfIndex;
}

void CGUIControl::UpdateMouse() {
  IGuiInput& input = GuiInput();
  float mx = 0, my = 0;
  input.GetFrameMouse(mx, my);
  CatchUpFrame();

  // Each notice below may run a script (a handler, a screen's callback) that
  // stops, hides, moves or deletes this control: the control's flag is set
  // before its notice, so that a stop inside it, which ends the press, holds,
  // and after each notice the step goes on only while the control is there.
  const SLifeRef self = GetLifeRef();
  bool hit = TestPoint(mx, my);
  bool covered = false;
  if (hit) {
    size_t selfIndex = 0;
    for (size_t i = 0; i < gGUIControlList.size(); ++i)
      if (gGUIControlList[i] == this) selfIndex = i;
    const bool selfVisible = IsVisible();
    // The list can change while a control's handlers run: walk by index.
    for (size_t i = 0; i < gGUIControlList.size(); ++i) {
      CGUIControl* other = gGUIControlList[i];
      if (other == this) continue;
      // A button and its caption never take the mouse from each other: the
      // caption, drawn above its button, shows the button's hover. Every other
      // control inside a control (a button in a button, a slider in a screen)
      // takes it or leaves it by layer and depth like any other.
      if (SharesHoverWith(*other) || other->SharesHoverWith(*this)) continue;
      if (!other->TestPoint(mx, my) || other->IsPaused() || !other->IsVisible()) continue;
      if (IsCoveredBy(*other, selfIndex, i)) {
        covered = true;
        break;
      }
      // An invisible control tracks the mouse for itself but takes it from nobody.
      if (!selfVisible) continue;
      // Its notice may run a script (a button's leave handler): the control is
      // looked at again only when it is still there.
      const SLifeRef life = other->GetLifeRef();
      other->OnMouseOver(false);
      if (life.IsAlive()) other->mMouseOver = false;
      if (!self.IsAlive()) return;
    }
  }

  if (covered) {
    LoseMouse();
  } else if (hit) {
    if (!mMouseOver) {
      mMouseOver = true;
      OnMouseOver(true);
      if (!self.IsAlive()) return;
    }
    // A control stopped by a notice of this step (its screen hidden by its
    // enter handler) takes no press: it would keep it through the stop and
    // hear its release when it runs again, long after the player let go.
    if (!mLeftPressed && input.KeyDown(kLeftButton) && !IsPaused()) {
      mLeftPressed = true;
      OnLeftButton(true);
      if (!self.IsAlive()) return;
      // Hidden, moved or faded out by its own press: it has the mouse no more,
      // as it would not have it in the next frame, so a release within this
      // frame runs no action either.
      if (mMouseOver && !TestPoint(mx, my)) {
        LoseMouse();
        if (!self.IsAlive()) return;
      }
    }
    if (!mRightPressed && input.KeyDown(kRightButton) && !IsPaused()) {
      mRightPressed = true;
      OnRightButton(true);
      if (!self.IsAlive()) return;
    }
  } else {
    LoseMouse();
  }
  if (!self.IsAlive()) return;

  // Releases are seen in every frame, covered or not: a release over another
  // control ends the press without an action (the hover is gone), and no press
  // is left over to fire later.
  if (mLeftPressed && (input.KeyReleased(kLeftButton) || !input.KeyHeld(kLeftButton))) {
    OnLeftButton(false);
    if (!self.IsAlive()) return;
    mLeftPressed = false;
  }
  if (mRightPressed && (input.KeyReleased(kRightButton) || !input.KeyHeld(kRightButton))) {
    OnRightButton(false);
    if (!self.IsAlive()) return;
    mRightPressed = false;
  }
}

void CGUIControl::CatchUpFrame() {
  // A control that missed a frame with a button down (not updated: paused
  // through a parent, inactive, its update skipped) heard none of what the
  // button did meanwhile: its press ends unheard, as a hide ends it, or the
  // release it finds now would end a click the player let go of long ago.
  const uint64_t frame = GuiInput().Frame();
  if (frame > mLastMouseStep + 1 && (mLeftPressed || mRightPressed)) EndPresses();
  mLastMouseStep = frame;
}

void CGUIControl::EndPresses() { mLeftPressed = mRightPressed = false; }

void CGUIControl::Stop() {
  EndPresses();
  CEntity::Stop();
}

void CGUIControl::OnLeftButton(bool down) {
  if (!down && mLeftPressed && mMouseOver) PerformAction();
}

void CGUIControl::PerformAction() {
  if (!mEnabled) return;
  if (!mActionSound.empty()) {
    SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
    if (CAudioManager* audio = engine ? engine->GetAudioManager() : nullptr) audio->PlaySound(mActionSound, false);
  }
  if (!mAction.empty()) mActionObject.RunAction(mAction, "control '" + GetName() + "'");
}

}  // namespace Orrery
