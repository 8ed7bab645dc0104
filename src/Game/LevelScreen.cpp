#include "src/Game/LevelScreen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/EntityManager.h"
#include "gui/GuiInput.h"
#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"
#include "platform/resources/ResourcePreloadManager.h"
#include "script/ScriptErrors.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Game/GameObject.h"
#include "src/Game/ScriptObjectHolder.h"
#include "src/Physics/PhysicsObject.h"
#include "src/Physics/PhysicsWorld.h"

namespace {

// A script error on its way back to the script that started the call; the
// binding layer turns it into that script's error.
struct CRaisedScriptError : script::RaisedScriptError {
  using script::RaisedScriptError::RaisedScriptError;
};

// Runs self[method](self, ...) for lua_pcall: a clear message for a missing
// object or method instead of Lua's "attempt to index/call a nil value".
int InvokeMethod(lua_State* L) {
  const char* method = lua_tostring(L, 2);
  if (lua_isnil(L, 1)) return luaL_error(L, "%s: the script object is nil", method);
  lua_pushvalue(L, 2);
  lua_gettable(L, 1);
  if (lua_isnil(L, -1)) return luaL_error(L, "%s: the script object has no such method", method);
  lua_insert(L, 1);  // function, self, name, args...
  lua_remove(L, 3);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// self:method(args...) unprotected as far as the caller is concerned: the error
// is not reported here but thrown, for the calling script to receive.
template <class R, class... A>
R CallRaising(const luabind::object& self, const char* method, const A&... args) {
  CScriptHost& host = CScriptHost::Instance();
  lua_State* L = host.GetState();
  CScriptHost::CEngineStepsScope steps;
  const int top = lua_gettop(L);
  lua_pushcfunction(L, &InvokeMethod);
  ScriptArg<luabind::object>::Push(L, self);
  lua_pushstring(L, method);
  (ScriptArg<std::decay_t<A>>::Push(L, args), ...);
  if (host.ProtectedCall(2 + static_cast<int>(sizeof...(A)), 1, 0) != 0) {
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : std::string("(error object is not a string)");
    lua_settop(L, top);
    throw CRaisedScriptError(message);
  }
  if constexpr (std::is_void_v<R>) {
    lua_settop(L, top);
  } else {
    R result = ScriptResult<R>::Read(L, -1);
    lua_settop(L, top);
    return result;
  }
}

// Where the settings come from: the running engine's platform (the platform
// object on its own in tests).
LUX* Settings() {
  if (LUX* lux = Orrery::GuiPlatform()) return lux;
  return LUX_Impl::Instance();
}

}  // namespace

template <class R, class... A>
R CLevelScreen::Callback(ECall mode, const luabind::object& self, const char* method, const A&... args) {
  // A level made without its script object has said so once (MakeScriptObject):
  // none of its callbacks runs or reports.
  const bool quiet = WithoutScriptObject();
  if (mode == ECall::Raise && !quiet) return CallRaising<R>(self, method, args...);
  // The engine's own calls: without a script object each name is reported once
  // (a frame-by-frame flood helps nobody).
  if (IsNilObject(self) && (quiet || !mReportedMissing.insert(method).second)) {
    if constexpr (std::is_void_v<R>)
      return;
    else
      return ScriptResult<R>::Empty();
  }
  return CScriptHost::Instance().CallMethodOf<R>(mOwnerText, self, method, args...);
}

CLevelScreen::CLevelScreen(const std::string& name, const std::string& scriptFile)
    : CGameScreen(name),
      mScript(new CScriptedGameScreen::SScriptObject),
      mOwnerText(ScriptOwnerText("level", name, scriptFile)) {
  mWorld = std::make_shared<Orrery::CPhysicsWorld>(b2Vec2(0.0f, 300.0f));
  Orrery::CPhysicsWorld::SetScale(1.0f);
  Orrery::CPhysicsWorld::SetCurrent(mWorld);

  auto* field = new CPlayField(this);
  field->SetName(scriptFile);
  field->AttachTo(this);
  mPlayField = Orrery::CLiveHandle<CPlayField>(field);

  auto* inventory = new CScriptedGameScreen(kInventoryScript, kInventoryClass);
  inventory->AttachTo(this);
  mInventory = Orrery::CLiveHandle<CScriptedGameScreen>(inventory);
  auto* panel = new CScriptedGameScreen(kPanelScript, kPanelClass);
  panel->AttachTo(this);
  mPanel = Orrery::CLiveHandle<CScriptedGameScreen>(panel);

  CScriptHost& host = CScriptHost::Instance();
  MakeScriptObject(*mScript, mOwnerText, scriptFile, name, name);
  // Through the panel's own callback path: a panel made without its script
  // object has said so once and is not called (nor reported) again.
  panel->SceneStart();

  if (CGameManager* manager = CGameManager::InstanceIfCreated()) manager->SavePlayers();

  const std::string resources = host.CallFunction<std::string>("GetLevelResourcePath", name);
  Orrery::CResourcePreloadManager::GetPreloadManager()->OnLevelScreenBuilt(resources);

  // Read once: a level does not go to the settings file every frame.
  if (LUX* lux = Settings()) mCheats = lux->IniReadInt("System", "CheatsEnabled", 0) != 0;
}

CLevelScreen::~CLevelScreen() {
  // Normally done before deletion (OnBeforeDelete); deleted any other way it
  // reads as deleted to the script its last callback runs.
  EndLife();
  Teardown();
}

bool CLevelScreen::WithoutScriptObject() const { return mScript->missingReported && IsNilObject(mScript->value); }

void CLevelScreen::OnBeforeDelete() {
  Teardown();
  CGameScreen::OnBeforeDelete();
}

void CLevelScreen::Teardown() {
  if (mTornDown) return;
  mTornDown = true;
  Callback(ECall::Report, mScript->value, "OnDefaultDestroy");
  // Objects still flying are no children of anything: they go with the level.
  for (const SFlight& flight : mFlights)
    if (CGameObject* object = flight.object.Get())
      if (!object->IsDestroyed()) object->Destroy();
  mFlights.clear();
  ClearTasks();
  ReleaseScriptValue(mScript->value);
}

void CLevelScreen::ClearTasks() {
  mTaskOf.clear();
  mTasks.clear();
}

void CLevelScreen::LoadLevel(const std::string& name, const std::string& scriptFile) {
  auto* level = new CLevelScreen(name, scriptFile);
  CGameManager::Instance().SetCurrentScreen(level);
  level->Callback(ECall::Raise, level->mScript->value, "OnDefaultLoaded");
}

// --- tasks ----------------------------------------------------------------------

void CLevelScreen::AddTask(const CTask& task) {
  mTasks.push_back(task);
  CTask* stored = &mTasks.back();
  for (const std::string& name : stored->GetObjectsToFind()) mTaskOf[name] = stored;
}

CTask* CLevelScreen::GetTask(const std::string& objectName) {
  auto it = mTaskOf.find(objectName);
  if (it != mTaskOf.end()) return it->second;
  if (mWarnedNames.insert(objectName).second)
    CGameLog::Instance().Warning("GetTask: no task of the level lists the object \"" + objectName + "\"");
  return nullptr;
}

bool CLevelScreen::HasTask(const std::string& textId) const {
  return std::any_of(mTasks.begin(), mTasks.end(), [&](const CTask& task) { return task.GetTextSingular() == textId; });
}

// --- finds ------------------------------------------------------------------------

std::vector<CGameObject*> CLevelScreen::GetFlyingObjects() const {
  std::vector<CGameObject*> objects;
  for (const SFlight& flight : mFlights)
    if (CGameObject* object = flight.object.Get()) objects.push_back(object);
  return objects;
}

bool CLevelScreen::OnObjectFound(CGameObject* object) { return object && Find(object); }

bool CLevelScreen::RefusesFind(CGameObject* object) {
  // A second find during the flight (a second click on the flying object) would
  // land it twice and could end the level twice.
  const Orrery::CLiveHandle<CGameObject> handle(object);
  if (!object) return false;
  // Found again by a script its find calls (the flight's "CreateFlyAnim"),
  // before its flight starts: booked twice and flown twice otherwise.
  if (std::any_of(mFinding.begin(), mFinding.end(), [&](const auto& f) { return f.Is(handle); })) {
    CGameLog::Instance().Warning("OnObjectFound: \"" + object->GetName() +
                                 "\" is being found already; the find is ignored");
    return true;
  }
  if (std::none_of(mFlights.begin(), mFlights.end(), [&](const SFlight& f) { return f.object.Is(handle); }))
    return false;
  CGameLog::Instance().Warning("OnObjectFound: \"" + object->GetName() +
                               "\" is already flying to the panel; the find is ignored");
  return true;
}

bool CLevelScreen::Find(CGameObject* object) {
  if (RefusesFind(object)) return false;
  const std::string name = object->GetName();
  Orrery::CLiveHandle<CGameObject> handle(object);
  // From the booking to the start of the flight the find is under way: a
  // script run between (the flight's callbacks) that finds the object again
  // is refused. The flight refuses it from then on.
  mFinding.push_back(handle);
  struct SUnderWay {
    std::vector<Orrery::CLiveHandle<CGameObject>>& finding;
    const Orrery::CLiveHandle<CGameObject>& handle;
    ~SUnderWay() {
      finding.erase(std::remove_if(finding.begin(), finding.end(), [&](const auto& f) { return f.Is(handle); }),
                    finding.end());
    }
  } underWay{mFinding, handle};
  auto task = mTaskOf.find(name);
  if (task != mTaskOf.end()) {
    task->second->OnObjectFound(name);
  } else {
    CGameLog::Instance().Warning("OnObjectFound: no task of the level lists the object \"" + name +
                                 "\"; the find is booked in no task");
  }

  if (WithoutScriptObject()) {
    // No script to start a flight (said once when the level was made): the
    // find lands at once.
    StartFlight(handle, name, 0.0f);
    return true;
  }
  luabind::object logic;
  float duration = 0.0f;
  try {
    logic = Callback<luabind::object>(ECall::Raise, mScript->value, "GetAdditionalLogic");
    const luabind::object flight = Callback<luabind::object>(ECall::Raise, logic, "CreateFlyAnim", object);
    duration = luabind::type(flight) == LUA_TNUMBER ? luabind::object_cast<float>(flight) : -1.0f;
  } catch (const CRaisedScriptError&) {
    // The find is booked: it still lands (at once), so that the level can end.
    StartFlight(handle, name, 0.0f);
    throw;
  }
  if (!(duration >= 0.0f) || std::isinf(duration)) {
    CGameLog::Instance().Warning("OnObjectFound: the flight of \"" + name +
                                 "\" has no usable duration; it lands at once");
    duration = 0.0f;
  }
  StartFlight(handle, name, duration);

  if (Callback<bool>(ECall::Raise, logic, "IsAllTaskObjectsFound", object))
    Callback(ECall::Raise, logic, "OnLastItemFound", name);
  return true;
}

void CLevelScreen::StartFlight(const Orrery::CLiveHandle<CGameObject>& handle, const std::string& name,
                               float duration) {
  mFlights.push_back({handle, name});
  if (CGameObject* object = handle.Get()) object->Detach();
  GetTimer().Add([this, handle, name] { Land(handle, name); }, duration,
                 "CLevelScreen::OnObjectFound (src/Game/LevelScreen.cpp)");
}

void CLevelScreen::OnObjectReachPanel(CGameObject* object) {
  if (object) Land(Orrery::CLiveHandle<CGameObject>(object), object->GetName());
}

void CLevelScreen::Land(const Orrery::CLiveHandle<CGameObject>& handle, const std::string& name) {
  if (IsDestroyed()) return;
  auto task = mTaskOf.find(name);
  if (task != mTaskOf.end()) task->second->OnObjectReachPanel(name);
  mFlights.erase(
      std::remove_if(mFlights.begin(), mFlights.end(), [&](const SFlight& f) { return f.object.Is(handle); }),
      mFlights.end());

  CGameObject* object = handle.Get();
  if (object && object->IsDestroyed()) object = nullptr;
  if (!object) {
    // Destroyed during its flight: nothing to land, but the level may still end.
    CGameLog::Instance().Warning("The object \"" + name +
                                 "\" was destroyed during its flight to the panel; its landing is skipped");
  } else {
    if (CPlayField* field = GetPlayField()) object->AttachTo(field);
    const luabind::object logic = Callback<luabind::object>(ECall::Report, mScript->value, "GetAdditionalLogic");
    Callback(ECall::Report, logic, "OnObjectReachPanel", object);
    Callback(ECall::Report, mScript->value, "OnDefaultObjectReachPanel", object);
  }
  if (mFlights.empty()) AllFoundCheck(ECall::Report, object);
}

void CLevelScreen::AllFoundCheck(ECall mode, CGameObject* object) {
  if (IsDestroyed()) return;
  const luabind::object logic = Callback<luabind::object>(mode, mScript->value, "GetAdditionalLogic");
  if (Callback<bool>(mode, logic, "IsAllTaskObjectsFound", object))
    Callback(mode, mScript->value, "OnDefaultAllItemsFound");
}

// --- frames, focus, buttons ---------------------------------------------------

void CLevelScreen::Update(float dt) {
  CGameScreen::Update(dt);  // fade and the own timer (landings)
  if (IsDestroyed()) return;
  if (mCheats && Orrery::GuiInput().KeyDown(kCheatKey))
    Callback(ECall::Report, mScript->value, "OnDefaultAllItemsFound");
  Orrery::CResourcePreloadManager::GetPreloadManager()->Update(dt);
  if (IsDestroyed()) return;
  CPlayField* field = GetPlayField();
  if (Orrery::CPhysicsObject::LiveCount() != 0 && field && !field->IsPaused() && mWorld) mWorld->Step(dt);
}

void CLevelScreen::OnFocusGained() {
  CGameScreen::OnFocusGained();
  GetTimer().SetPaused(false);
  if (CPlayField* field = GetPlayField()) field->Go();
  if (CScriptedGameScreen* panel = GetPanel()) panel->Go();
  if (CScriptedGameScreen* inventory = GetInventory()) inventory->Go();
  for (CGameObject* object : GetFlyingObjects()) object->Go();
  if (CPlayField* field = GetPlayField()) field->OnFocusGained();
}

void CLevelScreen::OnFocusLost() {
  if (CPlayField* field = GetPlayField()) field->Stop();
  if (CScriptedGameScreen* panel = GetPanel()) panel->Stop();
  if (CScriptedGameScreen* inventory = GetInventory()) inventory->Stop();
  for (CGameObject* object : GetFlyingObjects()) object->Stop();
  GetTimer().SetPaused(true);
  CGameScreen::OnFocusLost();
}

void CLevelScreen::ButtonPress(const std::string& name) {
  Callback(ECall::Report, mScript->value, "OnDefaultButtonPress", name);
}

void CLevelScreen::ButtonMouseEnter(const std::string& name) { CallIfDefined("OnButtonEnter", name); }
void CLevelScreen::ButtonMouseLeave(const std::string& name) { CallIfDefined("OnButtonLeave", name); }

void CLevelScreen::CallIfDefined(const char* method, const std::string& button) {
  const luabind::object& self = mScript->value;
  if (IsNilObject(self)) return;
  CScriptHost& host = CScriptHost::Instance();
  lua_State* L = host.GetState();
  CScriptHost::CEngineStepsScope steps;
  const int top = lua_gettop(L);
  // The field is read protected: indexing some values raises.
  lua_pushcfunction(L, [](lua_State* S) -> int {
    lua_gettable(S, 1);
    return 1;
  });
  ScriptArg<luabind::object>::Push(L, self);
  lua_pushstring(L, method);
  const bool isFunction = host.ProtectedCall(2, 1, 0) == 0 && lua_isfunction(L, -1);
  lua_settop(L, top);
  if (isFunction) Callback(ECall::Report, self, method, button);
}

// --- destruction -------------------------------------------------------------------

void CLevelScreen::DestroySelf() {
  // Before the destruction: the play field lets go of destroyed objects.
  if (CPlayField* field = GetPlayField())
    for (CGameObject* object : field->GetObjects()) object->ResetParticleSystem();
  Destroy();
  // Flying objects are no children of the play field: they go by hand.
  for (const SFlight& flight : mFlights)
    if (CGameObject* object = flight.object.Get()) {
      object->ResetParticleSystem();
      object->Destroy();
    }
  mFlights.clear();
  GetTimer().Clear();
  ClearTasks();
}
