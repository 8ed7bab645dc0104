#pragma once
// One playable hidden-object level: a game screen that makes the level's
// physics world, owns its play field, inventory and panel (child entities),
// keeps the level's tasks and knows which task lists each object. Its behaviour
// is the level script's: the constructor runs the level's script file and makes
// the level's script object, and the screen calls that object back when the
// level is loaded, when a listed object is found and when its flight to the
// panel ends, when every listed object is found, on buttons, and when the
// screen goes.
//
// The road of a find: the play field sees the press and calls the script's
// "OnObjectMouseDown"; the script calls play_field:OnObjectFound(object); the
// play field calls OnObjectFound here, which books the find in its task, has
// the script's additional logic start the flight ("CreateFlyAnim", giving its
// duration), detaches the object and lands it on this screen's own timer.
//
// Callbacks a script started (a find through the play field, "OnDefaultLoaded"
// through "load_level") raise their script errors to that script. Callbacks
// the engine starts by itself (landings, the cheat key, buttons, destruction)
// are protected: an error is reported and the game goes on.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/LiveObject.h"
#include "screens/GameScreen.h"
#include "script/ScriptHost.h"
#include "src/Game/PlayField.h"
#include "src/Game/ScriptedGameScreen.h"
#include "src/Game/Task.h"

class CGameObject;
namespace Orrery {
class CPhysicsWorld;
}

class CLevelScreen : public Orrery::CGameScreen, public CPlayFieldLevel {
 public:
  static constexpr const char* kInventoryScript = "data/Scripts/screens/Inventory.lua";
  static constexpr const char* kInventoryClass = "CInventory";
  static constexpr const char* kPanelScript = "data/Scripts/Screens/Panel.lua";
  static constexpr const char* kPanelClass = "CPanel";
  static constexpr int kCheatKey = 122;  // F11

  // Makes the world (made current, scale 1), the play field (named by the
  // script file), the inventory and the panel; runs the level's script and
  // calls the global function named like the level for the script object;
  // "OnSceneStart" on the panel; saves the players; renews the level's
  // resource group in the preloader. The "CheatsEnabled" setting is read here,
  // once.
  CLevelScreen(const std::string& name, const std::string& scriptFile);
  ~CLevelScreen() override;

  void Update(float dt) override;
  void Render() override {}
  void OnBeforeDelete() override;
  void OnFocusGained() override;
  void OnFocusLost() override;
  void ButtonPress(const std::string& name) override;
  void ButtonDepress(const std::string&) override {}
  void ButtonMouseEnter(const std::string& name) override;
  void ButtonMouseLeave(const std::string& name) override;
  // Destroys the screen with everything on it, the flying objects too, and
  // lets go of the tasks (a script still holding one gets an error).
  virtual void DestroySelf();

  // --- the play field's side ----------------------------------------------
  Orrery::CGameScreen* GetLevelGameScreen() override { return this; }
  const CScriptedGameScreen::SScriptObject* GetScriptObject() override { return mScript.get(); }
  CScriptedGameScreen* GetPanel() override { return mPanel.Get(); }
  CScriptedGameScreen* GetInventory() override { return mInventory.Get(); }
  // A find: books it in the object's task, starts the flight through the
  // additional logic and schedules the landing; "OnLastItemFound" at once when
  // the logic says every task object is found. A script error is raised to the
  // script that called the play field. A name no task lists is booked nowhere
  // (Warning) and still flies; a find of an object already in flight is ignored
  // (Warning). A find whose flight fails to start still lands, at once.
  // False for a find it refused (RefusesFind).
  bool OnObjectFound(CGameObject* object) override;
  // An object already flying to the panel, or whose find is under way (the
  // level's script callbacks of the find run, and one of them finds it again):
  // a Warning row, and the find is ignored.
  bool RefusesFind(CGameObject* object) override;
  // The end of a flight (run by the timer; protected).
  void OnObjectReachPanel(CGameObject* object);

  // --- tasks ----------------------------------------------------------------
  // Keeps a copy; every name to find now maps to the copy (a later task wins).
  void AddTask(const CTask& task);
  // The task listing the object, or null (with a Warning, once per name).
  CTask* GetTask(const std::string& objectName);
  bool IsTaskObject(const std::string& objectName) const { return mTaskOf.count(objectName) != 0; }
  bool HasTask(const std::string& textId) const;
  int GetNTasks() const { return static_cast<int>(mTasks.size()); }
  const std::list<CTask>& GetTasks() const { return mTasks; }

  // --- parts ------------------------------------------------------------------
  CPlayField* GetPlayField() const { return mPlayField.Get(); }
  const std::shared_ptr<Orrery::CPhysicsWorld>& GetPhysicsWorld() const { return mWorld; }
  bool CheatsEnabled() const { return mCheats; }
  // Objects whose flight to the panel is under way (deleted ones excluded).
  std::vector<CGameObject*> GetFlyingObjects() const;

  // The script function "load_level": a new level made the current screen,
  // then "OnDefaultLoaded" (its error is raised to the calling script).
  static void LoadLevel(const std::string& name, const std::string& scriptFile);

 private:
  struct SFlight {
    Orrery::CLiveHandle<CGameObject> object;
    std::string name;
  };
  enum class ECall { Raise, Report };

  // self:method(args...): Raise throws the script error to the binding that
  // called us; Report reports it (a nil self once per method name) and gives
  // the empty result. A level without its script object, which said so when
  // it was made, runs and reports none of them.
  template <class R = void, class... A>
  R Callback(ECall mode, const luabind::adl::object& self, const char* method, const A&... args);
  bool WithoutScriptObject() const;
  bool Find(CGameObject* object);
  // Detaches the object and schedules its landing.
  void StartFlight(const Orrery::CLiveHandle<CGameObject>& handle, const std::string& name, float duration);
  void Land(const Orrery::CLiveHandle<CGameObject>& handle, const std::string& name);
  void AllFoundCheck(ECall mode, CGameObject* object);
  // The button callbacks called only when the script object has them.
  void CallIfDefined(const char* method, const std::string& button);
  // "OnDefaultDestroy", the flying objects left, the tasks and the script
  // object: once, on the way out.
  void Teardown();
  void ClearTasks();

  Orrery::CLiveHandle<CPlayField> mPlayField;
  Orrery::CLiveHandle<CScriptedGameScreen> mPanel;
  Orrery::CLiveHandle<CScriptedGameScreen> mInventory;
  std::shared_ptr<Orrery::CPhysicsWorld> mWorld;
  std::list<CTask> mTasks;                // owned, in the order added
  std::map<std::string, CTask*> mTaskOf;  // object name -> its task
  std::vector<SFlight> mFlights;
  // Objects whose find is under way: booked, their flight not started yet.
  std::vector<Orrery::CLiveHandle<CGameObject>> mFinding;
  std::unique_ptr<CScriptedGameScreen::SScriptObject> mScript;
  std::set<std::string> mReportedMissing;
  std::string mOwnerText;  // how script errors name this level
  std::set<std::string> mWarnedNames;
  bool mCheats = false;
  bool mTornDown = false;
};
