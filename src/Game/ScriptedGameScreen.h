#pragma once
// A game screen whose behaviour is a script class: the constructor runs a script
// file and calls the class's constructor function with the new screen; from
// then on the screen forwards its events to that script object ("OnDefaultUpdate",
// focus, buttons, list boxes, the object under the mouse, presses on objects,
// "OnDefaultBeforeDestroy"). Every callback is a protected call: a script error is
// reported and the screen goes on.

#include <memory>
#include <set>
#include <string>

#include "platform/core/LiveObject.h"
#include "screens/GameScreen.h"

class CScriptedGameScreen : public Orrery::CGameScreen {
 public:
  CScriptedGameScreen(const std::string& scriptFile, const std::string& className);
  ~CScriptedGameScreen() override;

  void Update(float dt) override;
  void Render() override {}
  void OnBeforeDelete() override;
  void OnFocusGained() override;
  void OnFocusLost() override;
  void ButtonPress(const std::string& name) override;
  void ButtonDepress(const std::string& name) override;
  void ButtonMouseEnter(const std::string& name) override;
  void ButtonMouseLeave(const std::string& name) override;
  void ListboxClicked(const std::string& listboxName, const std::string& text) override;
  // "OnSceneStart" of a level's panel, once its level script has added the tasks.
  // Without a script object it is skipped like every other callback.
  void SceneStart();
  // An object leaving the registry stops being the object under the mouse.
  void UnregisterGameObject(Orrery::CGameObjectBase* object) override;

  // None once that object was deleted (held with its life token).
  Orrery::CGameObjectBase* GetObjectUnderMouse() const { return mUnderMouse.Get(); }
  // One step of the tracking of the object under the mouse, which the
  // screen's update runs: when the mouse moved, the object there becomes the
  // object under the mouse ("OnDefaultObjectMouseLeave", "...Enter"). A level's
  // play field runs it for its panel and inventory before it judges the mouse.
  void TrackMouse();
  void IgnoreOnTestPoint(const std::string& name) { mIgnored.insert(name); }
  void DoNotIgnoreOnTestPoint(const std::string& name) { mIgnored.erase(name); }
  const std::set<std::string>& GetIgnoredNames() const { return mIgnored; }
  const std::string& GetScriptFileName() const { return mScriptFile; }
  const std::string& GetScreenClassName() const { return mClassName; }

  // The held script object (luabind is kept out of this header).
  struct SScriptObject;
  const SScriptObject& GetAssociatedLuaObject() const { return *mScript; }

 private:
  // self:callback(args...) through the host's protected call. Without a script
  // object each callback name is reported once, then skipped.
  template <class... A>
  void Call(const char* callback, const A&... args);
  // "OnDefaultBeforeDestroy", then the script object is let go and collected (once).
  void BeforeDestroy();

  std::string mScriptFile;
  std::string mClassName;
  std::string mOwnerText;  // how script errors name this screen
  std::unique_ptr<SScriptObject> mScript;
  Orrery::CLiveHandle<Orrery::CGameObjectBase> mUnderMouse;
  float mLastMouseX = 0.0f, mLastMouseY = 0.0f;
  std::set<std::string> mIgnored;
  std::set<std::string> mReportedMissing;
  bool mBeforeDestroyCalled = false;
  bool mDestroying = false;  // its script object had its last callback: no more callbacks
};

// The script function "CreateScriptedScreen": a new screen in the entity list
// (not made current).
CScriptedGameScreen* CreateScriptedScreen(const std::string& scriptFile, const std::string& className);
