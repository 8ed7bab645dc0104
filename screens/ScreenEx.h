#pragma once
// The screen that scripts create and fill: a fading screen that listens to its
// buttons and list boxes, owns a timer of delayed actions that runs only while
// the screen runs, creates animation entities on itself and reports exactly
// once that it has finished, to its delegate (the screen controller).

#include <string>

#include "Orrery/Core/Timer/Timer.h"
#include "gui/Listeners.h"
#include "screens/ScreenEntity.h"

namespace Orrery {

class CAnimExEntity;
class CScreenEx;

// Receives a screen's finish and destruction notices.
class CScreenExDelegate {
 public:
  virtual ~CScreenExDelegate() = default;
  virtual void ScreenDidFinish(CScreenEx* screen) {}
  virtual void ScreenWillBeDestroyed(CScreenEx* screen) {}
};

class CScreenEx : public CScreenEntity, public SOLVFramework::CButtonListener, public SOLVFramework::CListboxListener {
 public:
  // The screen enters the engine's entity list (pending until the list's next update).
  explicit CScreenEx(const std::string& name);
  ~CScreenEx() override;

  // Button listener: presses and releases do nothing here; entering and leaving
  // call the script functions "ScreenButtonMouseEnter" and
  // "ScreenButtonMouseLeave" (name) when the script defines them.
  void ButtonPress(const std::string& name) override {}
  void ButtonDepress(const std::string& name) override {}
  void ButtonMouseEnter(const std::string& name) override;
  void ButtonMouseLeave(const std::string& name) override;
  void ListboxClicked(const std::string& listboxName, const std::string& text) override {}

  virtual void WillShow() {}
  virtual void DidFinish() {}

  void Show() override;
  void Update(float dt) override;
  void ScreenDestroy() override;
  void OnBeforeDelete() override;

  // The finish notice, given once: DidFinish, then the delegate's ScreenDidFinish.
  void Finish();
  bool IsFinished() const { return mFinished; }
  Timer& GetTimer() { return mTimer; }
  void SetDelegate(CScreenExDelegate* delegate) { mDelegate = delegate; }
  CScreenExDelegate* GetDelegate() const { return mDelegate; }

  // An animation entity on the screen showing the whole texture of that file; the
  // entity owns its picture (the texture stays loaded while the entity draws it).
  CAnimExEntity* CreateAnimation(const std::string& textureName);
  // An animation entity on the screen with its own copy of the resource
  // script's animation of that name (none when the script declares none).
  CAnimExEntity* CreateAnimationByRef(const std::string& animationName);

  // Takes an entity that is not yet in the engine: queues it and attaches it to
  // the screen. An entity already in the engine (this screen itself too), one
  // that another object holds and deletes (CEntity::GetOwnerObject: a
  // composition sequence's element, a mesh's vertex entity) and one the screen
  // hangs under are refused: false, with a warning row.
  bool AttachElement(SOLVFramework::CEntity* entity);

 private:
  // The last notices: the finish notice when none was given, then
  // ScreenWillBeDestroyed. Given once, before the screen's parts go.
  void NotifyDeletion();

  bool mFinished = false;
  Timer mTimer;
  CScreenExDelegate* mDelegate = nullptr;
  bool mDeletionNotified = false;
};

}  // namespace Orrery
