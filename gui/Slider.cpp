#include "gui/Slider.h"

#include <cmath>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "framework/Engine.h"
#include "gui/GuiInput.h"
#include "platform/core/LUX.h"

namespace Orrery {

FadedDraw::FadedDraw(CAnimation& picture, float opacity) : mPicture(picture) {
  for (int i = 0; i < 4; ++i) mColours[i] = picture.GetColor(i);
  picture.SetVertexColor(ScaleAlpha(mColours[0], opacity), -1);
}

FadedDraw::~FadedDraw() {
  for (int i = 0; i < 4; ++i) mPicture.SetVertexColor(mColours[i], i);
}

namespace {

// A clip rectangle's edge in whole pixels, truncated; far-off values (a slider
// value set far beyond 0..1) are held where an int holds them.
int ClipPixels(float v) {
  const float limit = 1.0e6f;
  if (!(v == v)) return 0;  // a NaN rectangle a script gave: no pixels
  return static_cast<int>(v > limit ? limit : v < -limit ? -limit : v);
}

template <class T>
T* Enter(T* control) {
  if (QueueIntoEntityList(control)) control->OnAddedToEngine();
  return control;
}
}  // namespace

// ---------------------------------------------------------------------------
// Slider

bool CSlider::SetValue(float value) {
  if (!std::isfinite(value)) return false;
  mValue = value;
  return true;
}

void CSlider::SetNumbersTexture(const std::string& name, float frameWidth, float frameHeight) {
  mNumbers.reset(CAnimation::CreateByTextureName(name));
  mNumbers->SetSourceRect(0, 0, frameWidth, frameHeight);
  mNumbers->SetFrames(10);
  mNumbers->SetFrame(mNumbers->GetFrame());
  mNumbers->SetHotSpot(frameWidth / 2, frameHeight / 2);
}

float CSlider::KnobX() const {
  const float k = static_cast<float>(mKnobSize);
  return mRectX + k / 2 + ShownValue() * (mRectW - k);
}

int CSlider::NumbersFrame() const {
  const int n = mNumbers ? mNumbers->GetFrames() : 10;
  const float v = ShownValue();
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return n - 1;
  const int frame = static_cast<int>(v * static_cast<float>(n - 1)) + 1;
  return frame < n - 1 ? frame : n - 1;
}

void CSlider::Drag() {
  float mx = 0, my = 0;
  GuiInput().GetPlatformMouse(mx, my);
  const float k = static_cast<float>(mKnobSize);
  const float track = mRectW - k;
  // A knob as wide as the track leaves nothing to drag along: the value stays.
  if (track > 0.0f) {
    float t = (mx - mRectX - k / 2) / track;
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    mDragValue = t;
  }
  if (mContinuous) {
    mValue = mDragValue;
    PerformAction();
  }
}

void CSlider::Update(float /*dt*/) {
  CatchUpFrame();  // a drag through frames the slider missed ends before it moves the knob
  if (mDragging) Drag();
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
}

void CSlider::OnLeftButton(bool down) {
  if (down) {
    mDragging = true;
    mDragValue = mValue;
    return;
  }
  if (!mDragging) return;
  mDragging = false;
  mValue = mDragValue;
  PerformAction();
}

void CSlider::EndPresses() {
  CGUIControl::EndPresses();
  mDragging = false;
}

void CSlider::Render() {
  const float o = GetScrOpacity();
  const float x = mRectX, y = mRectY, w = mRectW, h = mRectH;
  if (mBackground) {
    FadedDraw faded(*mBackground, o);
    mBackground->DrawStretched(x, y, x + w, y + h);
  }
  const float knob = KnobX();
  // The fill shows left of the knob only: nothing when the knob stands at or
  // before the track's left edge (a clip width of 0 would mean the whole screen).
  const int fillWidth = ClipPixels(knob - x);
  if (mFill && fillWidth > 0) {
    FadedDraw faded(*mFill, o);
    LUX* lux = GuiPlatform();
    if (lux) lux->Gfx_SetClipRect(ClipPixels(x), ClipPixels(y), fillWidth, ClipPixels(h));
    mFill->DrawAt(x + w / 2, y + h / 2);
    if (lux) lux->Gfx_SetClipRect(0, 0, 0, 0);
  }
  if (mKnob) {
    FadedDraw faded(*mKnob, o);
    mKnob->DrawAt(knob, y + h / 2);
  }
  if (mNumbers) {
    mNumbers->SetFrame(NumbersFrame());
    FadedDraw faded(*mNumbers, o);
    mNumbers->DrawAt(knob, y + h / 2);
  }
}

// ---------------------------------------------------------------------------
// Check box

void CCheckBox::Update(float /*dt*/) {
  if (KeyEquivalentPressed()) PerformAction();
  UpdateMouse();
}

void CCheckBox::OnLeftButton(bool down) {
  if (down) return;
  float mx = 0, my = 0;
  GuiInput().GetPlatformMouse(mx, my);
  if (CGUIControl::TestPoint(mx, my)) mState = mState == 0 ? 1 : 0;
  if (mLeftPressed && mMouseOver) PerformAction();
}

void CCheckBox::Render() {
  CAnimation* picture = (mState != 0 && mOn) ? mOn.get() : mOff.get();
  if (!picture) return;
  FadedDraw faded(*picture, GetScrOpacity());
  picture->DrawStretched(mRectX, mRectY, mRectX + mRectW, mRectY + mRectH);
}

CSlider* CreateSlider() { return Enter(new CSlider()); }
CCheckBox* CreateCheckBox() { return Enter(new CCheckBox()); }

}  // namespace Orrery
