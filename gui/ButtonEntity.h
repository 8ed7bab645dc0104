#pragma once
// The push button of the game's screens: three pictures (up, over, down), an
// optional caption text, a listener that hears presses, releases and mouse
// enter and leave, and script handlers for enter and leave. A click runs the
// control's action after the listener has heard the release.

#include <memory>
#include <string>

#include "gui/GUIControl.h"
#include "gui/Listeners.h"
#include "platform/core/LiveObject.h"

class luxSprite;

namespace Orrery {

class CTextEntity;

class CButtonEntity : public CGUIControl {
 public:
  // Sprites by resource name (an empty or unknown name leaves that sprite unset)
  // or as objects (copied; null leaves it unset). The button enters the engine.
  CButtonEntity(const std::string& up, const std::string& over, const std::string& down, const std::string& name,
                SOLVFramework::CButtonListener* listener);
  CButtonEntity(const luxSprite* up, const luxSprite* over, const luxSprite* down, const std::string& name,
                SOLVFramework::CButtonListener* listener);
  ~CButtonEntity() override;

  void Update(float dt) override;
  void Render() override;
  void Stop() override;
  void Go() override;
  void OnFocusLost() override {}
  void OnLeftButton(bool down) override;
  void OnMouseOver(bool over) override;
  bool TestPoint(float x, float y) override;

  // The caption, made on first use (a child text without a font).
  CTextEntity* GetCaption();
  void SetTitle(const std::string& title);
  std::string GetTitle() const;

  void SetSpriteUp(const std::string& name) { mUp = SpriteByName(name); }
  void SetSpriteOver(const std::string& name) { mOver = SpriteByName(name); }
  void SetSpriteDown(const std::string& name) { mDown = SpriteByName(name); }
  void SetSpriteUp(const luxSprite* s) { mUp = Copy(s); }
  void SetSpriteOver(const luxSprite* s) { mOver = Copy(s); }
  void SetSpriteDown(const luxSprite* s) { mDown = Copy(s); }
  luxSprite* GetSpriteUp() const { return mUp.get(); }
  luxSprite* GetSpriteOver() const { return mOver.get(); }
  luxSprite* GetSpriteDown() const { return mDown.get(); }
  // The sprite the last Render chose.
  const luxSprite* GetCurrentSprite() const { return mCurrent; }

  void SetMouseOverScale(float s) { mMouseOverScale = s; }
  void SetPressed(bool p) { mPressed = p; }
  bool IsPressed() const { return mPressed; }
  void SetOver(bool o) { mOverFlag = o; }
  bool IsMouseOver() const { return mOverFlag; }
  void UseRectAndTextureTestpoint(bool on) { mRectAndTexture = on; }
  void UseRectTestpointOnly(bool on) { mRectOnly = on; }
  void DisableIfHidden(bool on) { mDisableIfHidden = on; }
  void SetEventHandlerOnEnter(const std::string& name) { mEnterHandler = name; }
  void SetEventHandlerOnEnter(const std::string& name, const luabind::adl::object& object);
  void SetEventHandlerOnLeave(const std::string& name) { mLeaveHandler = name; }
  void SetEventHandlerOnLeave(const std::string& name, const luabind::adl::object& object);

  // The colour a sprite is drawn with: its own alpha times the opacity, white,
  // or grey 165 while the button is disabled.
  static uint32_t DrawColor(uint32_t spriteColour, float opacity, bool enabled);

 private:
  void Init(const std::string& name, SOLVFramework::CButtonListener* listener);
  static std::shared_ptr<luxSprite> SpriteByName(const std::string& name);
  static std::shared_ptr<luxSprite> Copy(const luxSprite* s);

  SOLVFramework::ListenerRef<SOLVFramework::CButtonListener> mListener;
  CLiveHandle<CTextEntity> mCaption;  // the caption may be destroyed on its own
  CTextEntity* Caption() const { return mCaption.Get(); }
  std::shared_ptr<luxSprite> mUp, mOver, mDown;
  const luxSprite* mCurrent = nullptr;
  float mMouseOverScale = 1.0f;
  bool mOverFlag = false;
  bool mPressed = false;
  bool mDisableIfHidden = false;
  bool mRectAndTexture = false;
  bool mRectOnly = false;
  std::string mEnterHandler, mLeaveHandler;
  CScriptValueRef mEnterObject, mLeaveObject;
};

}  // namespace Orrery
