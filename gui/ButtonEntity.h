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
#include "platform/drawing/OwnedPicture.h"
#include "platform/resources/ResourceManager.h"

class luxSprite;

namespace Orrery {

class CTextEntity;

class CButtonEntity : public CGUIControl {
 public:
  // Sprites by the name of a Sprite the resource script declares (an empty
  // name leaves that sprite unset) or as objects (copied; null leaves it
  // unset). The button enters the engine.
  //
  // A picture asked for by name that is missing (no Sprite of that name, or
  // its texture did not load) does not stop the button: it shows and is hit
  // by one of its other pictures instead, and a Warning row names the button,
  // the picture, why it is missing and the script line that asked for it.
  // Only a sprite left unset on purpose (empty name, nil) draws nothing.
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
  // The control's presses and the button's drawn-down state.
  void EndPresses() override;
  bool TestPoint(float x, float y) override;
  // The button and its own caption (the text GetCaption made) share the hover.
  bool SharesHoverWith(const CGUIControl& other) const override;

  // The caption, made on first use (a child text without a font).
  CTextEntity* GetCaption();
  void SetTitle(const std::string& title);
  std::string GetTitle() const;

  void SetSpriteUp(const std::string& name) { SetPicture(kUp, name); }
  void SetSpriteOver(const std::string& name) { SetPicture(kOver, name); }
  void SetSpriteDown(const std::string& name) { SetPicture(kDown, name); }
  void SetSpriteUp(const luxSprite* s) { SetPicture(kUp, s); }
  void SetSpriteOver(const luxSprite* s) { SetPicture(kOver, s); }
  void SetSpriteDown(const luxSprite* s) { SetPicture(kDown, s); }
  luxSprite* GetSpriteUp() const { return mPictures[kUp].sprite.get(); }
  luxSprite* GetSpriteOver() const { return mPictures[kOver].sprite.get(); }
  luxSprite* GetSpriteDown() const { return mPictures[kDown].sprite.get(); }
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
  enum EPicture { kUp, kOver, kDown, kPictureCount };
  struct SPicture {
    explicit SPicture(const CLiveObject* button) : sprite(button) {}
    TOwnedPicture<luxSprite> sprite;  // the button's own copy
    // The copy's texture and mask texture, held while the button shows it: a
    // picture given as a `spr` (an object's, a CreateAnimation picture) may be
    // deleted with its textures while the button still draws the copy.
    Orrery::CResourceManager::TextureHandle texture, mask;
    std::string missing;  // why the picture asked for is missing; empty when it is there
    std::string askedAt;  // the script line that asked for it
    bool reported = false;
  };

  void Init(const std::string& name, SOLVFramework::CButtonListener* listener);
  void SetPicture(EPicture which, const std::string& name);
  void SetPicture(EPicture which, const luxSprite* sprite);
  static luxSprite* Copy(const luxSprite* s);
  bool Usable(EPicture which) const { return mPictures[which].sprite && mPictures[which].missing.empty(); }
  // The picture shown for `which`: itself, or for a missing one the first of
  // the others that is there; -1 when none is, or when a sprite was left
  // unset on purpose (then the button draws nothing).
  int ShownIndex(EPicture which) const;
  luxSprite* Shown(EPicture which) const;
  // The Warning rows of missing pictures not reported yet.
  void ReportMissingPictures();

  SOLVFramework::ListenerRef<SOLVFramework::CButtonListener> mListener;
  CLiveHandle<CTextEntity> mCaption;  // the caption may be destroyed on its own
  CTextEntity* Caption() const { return mCaption.Get(); }
  SPicture mPictures[kPictureCount] = {SPicture(this), SPicture(this), SPicture(this)};
  bool mUnreported = false;             // a missing picture waits for its row
  const luxSprite* mCurrent = nullptr;  // one of mPictures' (not owned)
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
