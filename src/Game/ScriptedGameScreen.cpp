#include "src/Game/ScriptedGameScreen.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/ObjectHitTest.h"
#include "gui/GuiInput.h"
#include "src/Game/ScriptObjectHolder.h"

CScriptedGameScreen::CScriptedGameScreen(const std::string& scriptFile, const std::string& className)
    : CGameScreen(className),
      mScriptFile(scriptFile),
      mClassName(className),
      mOwnerText(ScriptOwnerText("screen", className, scriptFile)),
      mScript(new SScriptObject) {
  MakeScriptObject(*mScript, mOwnerText, scriptFile, className, className, this);
}

CScriptedGameScreen::~CScriptedGameScreen() {
  // Normally done before deletion (OnBeforeDelete); deleted any other way it
  // reads as deleted to the script its last callback runs, and the collection
  // it asks for runs here, before its memory goes.
  EndLife();
  if (mBeforeDestroyCalled) return;
  BeforeDestroy();
  CScriptHost::RunAskedCollections();
}

void CScriptedGameScreen::OnBeforeDelete() {
  BeforeDestroy();
  CGameScreen::OnBeforeDelete();
}

void CScriptedGameScreen::BeforeDestroy() {
  if (mBeforeDestroyCalled) return;
  mBeforeDestroyCalled = true;
  CallScriptCallback(mOwnerText, *mScript, mReportedMissing, "OnDefaultBeforeDestroy");
  // The script object's last callback: the notices that follow (the focus the
  // screen loses as its controller lets it go) are not its any more.
  mDestroying = true;
  ReleaseScriptValue(mScript->value);
  // What the script object held is collected before the screen's memory goes:
  // two full collections (what it held may be finalized in the first), Lua's
  // collector itself, never the global "collectgarbage", which a script may
  // have replaced. Asked for here and run by the entity list once for every
  // screen that ended in its pass (the pair a screen cost a frame that ended
  // many screens beside a large heap screens x heap).
  CScriptHost::Instance().AskCollection();
  mUnderMouse = {};
}

template <class... A>
void CScriptedGameScreen::Call(const char* callback, const A&... args) {
  if (mDestroying) return;
  CallScriptCallback(mOwnerText, *mScript, mReportedMissing, callback, args...);
}

void CScriptedGameScreen::Update(float dt) {
  CScreenEx::Update(dt);
  Call("OnDefaultUpdate", dt);
  if (IsDestroyed()) return;
  TrackMouse();
  Orrery::CGameObjectBase* under = GetObjectUnderMouse();
  if (!under) return;
  Orrery::IGuiInput& input = Orrery::GuiInput();
  if (input.KeyDown(1))
    Call("OnObjectMouseDown", under);
  else if (input.KeyReleased(1))
    Call("OnDefaultObjectMouseUp", under);
}

void CScriptedGameScreen::TrackMouse() {
  // An object destroyed under a still mouse is let go at once.
  // (A deleted one reads as none through its life token.)
  if (GetObjectUnderMouse() && GetObjectUnderMouse()->IsDestroyed()) mUnderMouse = {};
  // The frame's mouse, as every control's press reads it: the object under it
  // is the one a press of this frame is for, wherever the platform's pointer
  // went since the frame began.
  float x = 0, y = 0;
  Orrery::GuiInput().GetFrameMouse(x, y);
  if (x == mLastMouseX && y == mLastMouseY) return;
  mLastMouseX = x;
  mLastMouseY = y;
  Orrery::CGameObjectBase* found = Orrery::FindObjectByPos(x, y, GetObjects(), mIgnored);
  if (found == GetObjectUnderMouse()) return;
  Orrery::CGameObjectBase* previous = GetObjectUnderMouse();
  mUnderMouse = Orrery::CLiveHandle<Orrery::CGameObjectBase>(found);
  if (previous) Call("OnDefaultObjectMouseLeave", previous);
  // A callback may have unregistered or destroyed the new object.
  if (found && GetObjectUnderMouse() == found) Call("OnDefaultObjectMouseEnter", found);
}

void CScriptedGameScreen::UnregisterGameObject(Orrery::CGameObjectBase* object) {
  CGameScreen::UnregisterGameObject(object);
  if (object == GetObjectUnderMouse()) mUnderMouse = {};
}

void CScriptedGameScreen::OnFocusGained() {
  CGameScreen::OnFocusGained();
  Call("OnDefaultGainFocus");
}

void CScriptedGameScreen::OnFocusLost() {
  CGameScreen::OnFocusLost();
  Call("OnDefaultLostFocus");
}

void CScriptedGameScreen::ButtonPress(const std::string& name) { Call("OnDefaultButtonPress", name); }
void CScriptedGameScreen::ButtonDepress(const std::string& name) { Call("OnDefaultButtonDepress", name); }
void CScriptedGameScreen::ButtonMouseEnter(const std::string& name) { Call("OnDefaultButtonMouseEnter", name); }
void CScriptedGameScreen::ButtonMouseLeave(const std::string& name) { Call("OnDefaultButtonMouseLeave", name); }
void CScriptedGameScreen::SceneStart() { Call("OnSceneStart"); }
void CScriptedGameScreen::ListboxClicked(const std::string& listboxName, const std::string& text) {
  Call("OnListboxClicked", listboxName, text);
}

CScriptedGameScreen* CreateScriptedScreen(const std::string& scriptFile, const std::string& className) {
  return new CScriptedGameScreen(scriptFile, className);
}
