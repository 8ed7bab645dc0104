#pragma once
// Controls with pictures: the slider (a value from 0 to 1 set by dragging a knob
// along a horizontal track) and the check box (an on and an off picture, flipped
// by a click). Every picture is faded with the control's screen opacity.

#include <memory>
#include <string>

#include "Orrery/Engine/Animation.h"
#include "gui/GUIControl.h"

namespace Orrery {

// Draws a picture with its alpha scaled by the opacity; all four corner colours
// are put back afterwards.
class FadedDraw {
 public:
  FadedDraw(CAnimation& picture, float opacity);
  ~FadedDraw();
  FadedDraw(const FadedDraw&) = delete;
  FadedDraw& operator=(const FadedDraw&) = delete;

 private:
  CAnimation& mPicture;
  uint32_t mColours[4];
};

class CSlider : public CGUIControl {
 public:
  CSlider() = default;

  void Update(float dt) override;
  void Render() override;
  void OnLeftButton(bool down) override;
  // The press and the drag with it: a drag that commits at its end is dropped
  // (the value stays as it was), a continuous one keeps the value it reached.
  void EndPresses() override;

  float GetValue() const { return mValue; }
  // Stores the value as given, also outside 0..1 (the knob is then drawn off
  // the track); no action runs. A value that is not a finite number is refused
  // (false) and the slider keeps its value.
  bool SetValue(float value);
  int GetKnobSize() const { return mKnobSize; }
  void SetKnobSize(int size) { mKnobSize = size; }
  bool IsContinuous() const { return mContinuous; }
  void SetContinuous(bool on) { mContinuous = on; }
  bool IsDragging() const { return mDragging; }
  void SetBackgroundTexture(const std::string& name) { mBackground.reset(CAnimation::CreateByTextureName(name)); }
  void SetFillTexture(const std::string& name) { mFill.reset(CAnimation::CreateByTextureName(name)); }
  void SetKnobTexture(const std::string& name) { mKnob.reset(CAnimation::CreateByTextureName(name)); }
  // The numbers picture cut into 10 frames of the given size.
  void SetNumbersTexture(const std::string& name, float frameWidth, float frameHeight);
  CAnimation* GetNumbersAnimation() const { return mNumbers.get(); }

  // The value the knob shows: the dragged one during a drag that commits at the end.
  float ShownValue() const { return (!mContinuous && mDragging) ? mDragValue : mValue; }
  float KnobX() const;
  // The frame of the numbers picture for the shown value.
  int NumbersFrame() const;

 private:
  void Drag();

  bool mContinuous = true;
  bool mDragging = false;
  float mValue = 0.0f;
  float mDragValue = 0.0f;
  int mKnobSize = 5;
  // The slider's own pictures (the numbers picture is handed to scripts, which cannot delete it).
  COwnedPicture mBackground{this}, mFill{this}, mKnob{this}, mNumbers{this};
};

class CCheckBox : public CGUIControl {
 public:
  CCheckBox() = default;

  void Update(float dt) override;
  void Render() override;
  void OnLeftButton(bool down) override;

  int GetState() const { return mState; }
  void SetState(int state) { mState = state; }
  void SetOnTexture(const std::string& name) { mOn.reset(CAnimation::CreateByTextureName(name)); }
  void SetOffTexture(const std::string& name) { mOff.reset(CAnimation::CreateByTextureName(name)); }

 private:
  int mState = 0;
  COwnedPicture mOn{this}, mOff{this};
};

CSlider* CreateSlider();
CCheckBox* CreateCheckBox();

}  // namespace Orrery
