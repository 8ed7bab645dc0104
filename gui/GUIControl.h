#pragma once
// The base of everything on screen that the player can point at and click:
// buttons, texts, sliders, check boxes, text fields and screens. It keeps a
// rectangle that follows the entity's screen position, an action (a global
// script function or a method of a script object) with its sound, a key
// equivalent, a tag and named attributes, and tracks hover, presses and
// releases of both mouse buttons.
//
// Hover rule: of the live, visible, unpaused controls under the mouse, the one on
// the highest layer has it; on one layer the highest screen depth; at equal layer
// and depth the control made later. Controls inside other controls follow the
// same rule, with one exception: a button and its own caption never take the
// mouse from each other (SharesHoverWith). Every live control is in
// gGUIControlList.

#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/Entity.h"
#include "platform/resources/ResourceManager.h"  // Orrery::CRefCounter
#include "script/ScriptValueRef.h"

namespace Orrery {

class CGUIControl;

// Every live control, in order of construction.
extern std::vector<CGUIControl*> gGUIControlList;

class CGUIControl : public SOLVFramework::CEntity, public CRefCounter {
 public:
  using AttributeValue = std::variant<float, std::string>;

  CGUIControl();
  ~CGUIControl() override;

  void Update(float dt) override;
  void OnPositionChanged() override;
  // Pauses the control and ends its presses (EndPresses): a stopped control
  // hears nothing of a release, so nothing it was pressed for runs later.
  void Stop() override;

  // The left button went down over the control (true) or was released after
  // such a press (false). Base: a release while pressed and hovered runs the action.
  virtual void OnLeftButton(bool down);
  virtual void OnMouseOver(bool over) {}
  virtual void OnRightButton(bool down) {}
  // Whether a screen point hits the control. Base: the rectangle, edges included.
  virtual bool TestPoint(float x, float y);
  // Whether this control and `other` show one hover together and so never take
  // the mouse from each other: a button and its caption (the caption's colour
  // follows the button's hover). Base: none.
  virtual bool SharesHoverWith(const CGUIControl& /*other*/) const { return false; }

  // The per-frame mouse step (hover, presses, releases). It calls CatchUpFrame first.
  void UpdateMouse();
  // Ends the presses unheard (EndPresses) when the control missed a frame
  // with a button down: no CatchUpFrame in the frame before (IGuiInput::Frame).
  // Once per frame is enough; a control whose update reads its press before
  // UpdateMouse (a slider's drag) calls it first.
  void CatchUpFrame();
  // Ends the control's presses of either button as if they had never been:
  // no release notice, no action (a button's drawn-down state and a slider's
  // drag go with them). Runs no script. Called by Stop, and by a screen that
  // hides or closes for the controls deeper in it, which its Stop does not reach.
  virtual void EndPresses();
  // Plays the action sound and runs the action (nothing while disabled).
  void PerformAction();
  // True when the key equivalent is set and went down in this frame.
  bool KeyEquivalentPressed() const;

  void SetRect(float x, float y, float width, float height);
  float GetRectX() const { return mRectX; }
  float GetRectY() const { return mRectY; }
  float GetRectWidth() const { return mRectW; }
  float GetRectHeight() const { return mRectH; }

  int GetTag() const { return mTag; }
  void SetTag(int tag) { mTag = tag; }
  const std::string& GetAction() const { return mAction; }
  void SetAction(const std::string& name) { mAction = name; }
  void SetAction(const std::string& name, const luabind::adl::object& object);
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }
  const std::string& GetActionSound() const { return mActionSound; }
  void SetActionSound(const std::string& name) { mActionSound = name; }
  int GetKeyEquivalent() const { return mKeyEquivalent; }
  void SetKeyEquivalent(int key) { mKeyEquivalent = key; }

  // A name keeps the value (and the kind) it was given first: a later value for
  // it changes nothing, and a Warning row says so when the value differs.
  void SetAttribute(const std::string& name, float value) { AddAttribute(name, value); }
  void SetAttribute(const std::string& name, const std::string& value) { AddAttribute(name, value); }
  const AttributeValue* FindAttribute(const std::string& name) const;

  bool IsMouseOverControl() const { return mMouseOver; }
  bool IsLeftPressed() const { return mLeftPressed; }
  bool IsRightPressed() const { return mRightPressed; }

 protected:
  // Clears the control's hover (OnMouseOver(false) when it had the mouse).
  void LoseMouse();
  // Whether another control under the point takes the mouse from this one.
  bool IsCoveredBy(const CGUIControl& other, size_t selfIndex, size_t otherIndex) const;

  void AddAttribute(const std::string& name, const AttributeValue& value);

  std::unordered_map<std::string, AttributeValue> mAttributes;
  bool mEnabled = true;
  bool mMouseOver = false;
  bool mLeftPressed = false;
  bool mRightPressed = false;
  std::string mAction;
  CScriptValueRef mActionObject;
  std::string mActionSound;
  int mTag = -1;
  int mKeyEquivalent = -1;
  float mRectX = 0, mRectY = 0, mRectW = 0, mRectH = 0;
  uint64_t mLastMouseStep = 0;  // the frame of the last CatchUpFrame (IGuiInput::Frame)
};

// Mouse button key codes of the platform's input.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// A 32-bit ARGB colour with its alpha scaled by an opacity (truncated toward
// zero, opacity kept in 0..1).
uint32_t ScaleAlpha(uint32_t colour, float opacity);

}  // namespace Orrery
