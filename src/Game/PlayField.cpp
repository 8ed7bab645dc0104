#include "src/Game/PlayField.h"

#include <algorithm>
#include <sstream>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Application.h"
#include "Orrery/Engine/ObjectHitTest.h"
#include "framework/EntityManager.h"
#include "gui/GuiInput.h"
#include "media/audio/SoundEntities.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Game/GameObject.h"
#include "src/Game/ScriptObjectHolder.h"
#include "src/Game/Task.h"

bool CPlayField::sTrackObjectUnderMouse = false;

namespace {

std::string DepthText(float z) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(9);
  out << z;
  return out.str();
}

}  // namespace

CPlayField::CPlayField(CPlayFieldLevel* level) : mLevel(level) {
  if (auto* live = dynamic_cast<Orrery::CLiveObject*>(level)) mLevelToken = live->GetLifeToken();
  if (CEntityManager* list = GetEntityManager()) list->AddEntity(this);
  CScriptHost::Instance().SetGlobal("play_field", this);
}

CPlayField::~CPlayField() {
  if (CGameManager* manager = CGameManager::InstanceIfCreated()) manager->SavePlayers();
}

template <class... A>
void CPlayField::Call(const char* callback, const A&... args) {
  CPlayFieldLevel* level = GetLevel();
  const CScriptedGameScreen::SScriptObject* script = level ? level->GetScriptObject() : nullptr;
  if (!script) return;
  if (mOwnerText.empty()) {
    // The level's name and its script file (this entity's name).
    Orrery::CGameScreen* screen = level->GetLevelGameScreen();
    mOwnerText = ScriptOwnerText("level", screen ? screen->GetName() : std::string(), GetName());
  }
  CallScriptCallback(mOwnerText, *script, mReportedMissing, callback, args...);
}

void CPlayField::Erase(std::size_t position) {
  // By position: a deleted object's address may already belong to a new one.
  CGameObject* object = mObjects[position];
  mObjects.erase(mObjects.begin() + static_cast<long>(position));
  mTokens.erase(mTokens.begin() + static_cast<long>(position));
  for (auto i = mIndex.begin(); i != mIndex.end(); ++i)
    if (i->second == object) {
      mIndex.erase(i);
      break;
    }
  if (mUnderMouse == object) mUnderMouse = nullptr;
}

void CPlayField::Erase(CGameObject* object) {
  auto it = std::find(mObjects.begin(), mObjects.end(), object);
  if (it != mObjects.end()) Erase(static_cast<std::size_t>(it - mObjects.begin()));
}

void CPlayField::DropGone() {
  for (std::size_t i = mObjects.size(); i-- > 0;)
    if (!mTokens[i]->alive || mObjects[i]->IsDestroyed()) Erase(i);
}

CGameObject* CPlayField::CreateObject(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z,
                                      float angle, float hscale, float vscale) {
  DropGone();
  auto existing = mIndex.find(name);
  if (existing != mIndex.end()) {
    CGameLog::Instance().Warning(
        "Trying to create object with dublicating name, \t\t\t\t\treference to existing object returned instead - " +
        name);
    Orrery::DiscardHandedPicture(picture);
    return existing->second;
  }
  std::shared_ptr<Orrery::CFactoryBase> factory = Orrery::CApplication::GetFactory();
  CGameObject* object = factory ? dynamic_cast<CGameObject*>(factory->Create(
                                      name, picture, x, y, z, angle * 3.1415927f / 180.0f, hscale, vscale))
                                : nullptr;
  if (!object) {
    CGameLog::Instance().Error("CreateObject: the object factory made no game object for \"" + name + "\"");
    if (!factory) Orrery::DiscardHandedPicture(picture);
    return nullptr;
  }
  if (CPlayFieldLevel* level = GetLevel())
    if (Orrery::CGameScreen* screen = level->GetLevelGameScreen()) screen->RegisterGameObject(object);
  object->AttachTo(this);
  mObjects.push_back(object);
  mTokens.push_back(object->GetLifeToken());
  mIndex[name] = object;
  return object;
}

CGameObject* CPlayField::GetObject(const std::string& name) {
  DropGone();
  auto it = mIndex.find(name);
  return it == mIndex.end() ? nullptr : it->second;
}

bool CPlayField::HasObject(const std::string& name) { return GetObject(name) != nullptr; }

const std::vector<CGameObject*>& CPlayField::GetObjects() {
  DropGone();
  return mObjects;
}

void CPlayField::RemoveObject(const std::string& name) {
  CGameObject* object = GetObject(name);
  if (!object) {
    CGameLog::Instance().Warning("RemoveObject: the play field holds no object \"" + name + "\"");
    return;
  }
  if (object == mUnderMouse) {
    mUnderMouse = nullptr;
    Call("OnDefaultObjectMouseLeave", object);
  }
  if (CPlayFieldLevel* level = GetLevel())
    if (Orrery::CGameScreen* screen = level->GetLevelGameScreen()) screen->UnregisterGameObject(object);
  object->Detach();
  Erase(object);
}

void CPlayField::DeleteObject(const std::string& name) {
  CGameObject* object = GetObject(name);
  if (!object) {
    CGameLog::Instance().Warning("DeleteObject: the play field holds no object \"" + name + "\"");
    return;
  }
  RemoveObject(name);
  object->Destroy();
}

CGameObject* CPlayField::FindObjectByPos(const luxVector& point) {
  DropGone();
  return Orrery::FindObjectByPos(point.x, point.y, mObjects, mIgnored);
}

void CPlayField::OnChildDestroyed(SOLVFramework::CEntity* destroyed) {
  auto it = mIndex.find(destroyed->GetName());
  if (it != mIndex.end() && it->second == destroyed) Erase(it->second);
  CEntity::OnChildDestroyed(destroyed);
}

void CPlayField::UpdateObjectUnderMouse() {
  DropGone();
  float x = 0, y = 0;
  Orrery::GuiInput().GetFrameMouse(x, y);
  lua_State* L = CScriptHost::Instance().GetState();
  Call("OnDefaultMouseMove", luabind::object(L, luxVector(mLastMouseX, mLastMouseY)),
       luabind::object(L, luxVector(x, y)));
  DropGone();  // the callback may have destroyed objects

  // The panel's and the inventory's objects under the mouse are brought up to
  // this frame's mouse first: their screens' updates track it after the play
  // field's, so in the frame of a jump (a tap from the panel's object onto the
  // play field's) they still named the object the pointer had left, and the
  // press was taken for one on no object (the other way, for one on the play
  // field's object under the panel's). Their own updates then find the mouse
  // where they tracked it and call nothing more. Their callbacks may change
  // the level: it is asked again.
  for (const bool isPanel : {true, false}) {
    CPlayFieldLevel* level = GetLevel();
    CScriptedGameScreen* screen = !level ? nullptr : isPanel ? level->GetPanel() : level->GetInventory();
    if (screen && screen->IsActive()) screen->TrackMouse();
  }
  DropGone();

  CGameObject* found = nullptr;
  CPlayFieldLevel* level = GetLevel();
  CScriptedGameScreen* panel = level ? level->GetPanel() : nullptr;
  CScriptedGameScreen* inventory = level ? level->GetInventory() : nullptr;
  if (panel && panel->IsActive() && panel->GetObjectUnderMouse()) {
    found = nullptr;
  } else if (inventory && inventory->IsActive() && inventory->GetObjectUnderMouse()) {
    if (inventory->GetObjectUnderMouse()->GetName() != mTool && !mTool.empty())
      found = Orrery::FindObjectByPos(x, y, mObjects, mIgnored);
  } else {
    found = Orrery::FindObjectByPos(x, y, mObjects, mIgnored);
    if (found && !mIndex.count(found->GetName())) found = nullptr;
  }

  if (found != mUnderMouse) {
    CGameObject* previous = mUnderMouse;
    mUnderMouse = found;
    if (previous) {
      Call("OnDefaultObjectMouseLeave", previous);
      if (sTrackObjectUnderMouse)
        CScriptHost::Instance().ConsolePrint("OnDefaultObjectMouseLeave: " + previous->GetName() +
                                             " z = " + DepthText(previous->GetScrZ()));
    }
    if (found && mUnderMouse == found) {
      Call("OnDefaultObjectMouseEnter", found);
      if (sTrackObjectUnderMouse)
        CScriptHost::Instance().ConsolePrint("Obj under mouse: " + found->GetName() +
                                             " z = " + DepthText(found->GetScrZ()));
    }
  }
  mLastMouseX = x;
  mLastMouseY = y;
}

void CPlayField::Update(float dt) {
  if (!mEdited) {  // the level editor's mouse is none of the level's
    UpdateObjectUnderMouse();
    Call("OnUpdateCursorOverObject", mUnderMouse);
  }
  Call("OnDefaultUpdate", dt);
  Orrery::IGuiInput& input = Orrery::GuiInput();
  if (input.KeyDown(1)) OnMouseButton(1, true);
  if (input.KeyReleased(1)) OnMouseButton(1, false);
  if (input.KeyDown(2)) OnMouseButton(2, true);
  if (input.KeyReleased(2)) OnMouseButton(2, false);
  if (!mTimer.IsPaused()) mTimer.Update(dt);
}

void CPlayField::OnMouseButton(int button, bool pressed) {
  if (!IsActive() || mEdited) return;
  DropGone();
  if (!pressed) {
    Call("OnDefaultObjectMouseUp", mUnderMouse);
  } else if (mUnderMouse && !mTool.empty()) {
    if (button == 1) Call("OnDefaultToolApply", mTool, mUnderMouse);
  } else if (mUnderMouse) {
    Call("OnObjectMouseDown", mUnderMouse, button);
  } else {
    Call("OnDefaultToolApply", std::string());
  }
}

void CPlayField::OnObjectFound(CGameObject* object) {
  if (!object) return;
  // A second find of an object in flight is ignored whole: its callbacks too,
  // or a level that counts its finds in "OnDefaultObjectFound" counts it twice.
  if (CPlayFieldLevel* level = GetLevel())
    if (level->RefusesFind(object)) return;
  Call("OnDefaultObjectMouseLeave", object);
  // The leave handler may have found the object itself (the same call, from
  // the script): the level's answer decides, so the find's callback runs once
  // for the find the level booked, whatever route reached it first.
  bool accepted = true;
  if (CPlayFieldLevel* level = GetLevel()) accepted = level->OnObjectFound(object);
  if (accepted) Call("OnDefaultObjectFound", object);
}

void CPlayField::OnToolFound(const std::string&, CGameObject* object) {
  CPlayFieldLevel* level = GetLevel();
  const CScriptedGameScreen::SScriptObject* script = level ? level->GetScriptObject() : nullptr;
  if (script && !IsNilObject(script->value)) {
    Call("OnDefaultToolFound", object);
    return;
  }
  // The level's script object of the next update; a protected call, and an
  // object deleted meanwhile is not handed on.
  Orrery::CLiveHandle<CGameObject> handle(object);
  const bool none = object == nullptr;
  mTimer.Add(
      [this, handle, none] {
        CGameObject* found = handle.Get();
        if (!found && !none) {
          CGameLog::Instance().Warning("OnToolFound: the object was deleted before \"OnDefaultToolFound\"");
          return;
        }
        Call("OnDefaultToolFound", found);
      },
      0.0f, "CPlayField::OnToolFound (src/Game/PlayField.cpp)");
}

void CPlayField::OnFocusGained() {
  CEntityManager* list = CEntityManager::Get();
  if (!list) return;
  for (SOLVFramework::CEntity* entity : list->GetEntities())
    if (entity && entity->IsMovie() && entity->GetParent() && !entity->GetParent()->IsPaused()) entity->Go();
}

void CPlayField::IgnoreTaskObjectsOnTestPoint(const CTask& task) {
  for (const std::string& name : task.GetObjectsToFind()) mIgnored.insert(name);
}

void CPlayField::DoNotIgnoreTaskObjectsOnTestPoint(const CTask& task) {
  for (const std::string& name : task.GetObjectsToFind()) mIgnored.erase(name);
}

template <class Pick>
float CPlayField::ObjectZ(Pick pick) {
  DropGone();
  if (mObjects.empty()) return -1.0f;
  float z = mObjects.front()->GetScrZ();
  for (CGameObject* o : mObjects) z = pick(z, o->GetScrZ());
  return z;
}

float CPlayField::GetMaxObjectZ() {
  return ObjectZ([](float a, float b) { return std::max(a, b); });
}

float CPlayField::GetMinObjectZ() {
  return ObjectZ([](float a, float b) { return std::min(a, b); });
}

void CPlayField::Stop() {
  CEntity::Stop();
  ForEachLiveChild([](SOLVFramework::CEntity* child) {
    if (auto* sound = dynamic_cast<Orrery::CSoundEntity*>(child)) sound->Stop();
  });
}

void CPlayField::Go() {
  CEntity::Go();
  ForEachLiveChild([](SOLVFramework::CEntity* child) {
    if (auto* sound = dynamic_cast<Orrery::CSoundEntity*>(child)) sound->Go();
  });
}
