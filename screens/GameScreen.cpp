/*
 * Keeps a list of game objects on the screen, each a pointer it does not own, and finds them by
 * name. CreateObject asks the application's factory for an object and registers it here.
 * Registering takes the object out of any other screen's list first. UnregisterGameObject drops
 * one entry, ForgetGameObject drops them all, and the owner is cleared once no entry is left.
 */
#include "screens/GameScreen.h"

#include <algorithm>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/Application.h"

namespace Orrery {

CGameScreen::CGameScreen(const std::string& name) : CScreenEx(name) { mObjects.reserve(100); }

CGameScreen::~CGameScreen() {
  while (!mObjects.empty()) UnregisterGameObject(mObjects.back());
}

CGameObjectBase* CGameScreen::MakeObject(const std::string& name, CAnimation* picture, float x, float y, float z,
                                         float angle, float hscale, float vscale) {
  std::shared_ptr<CFactoryBase> factory = CApplication::GetFactory();
  if (!factory) {
    CGameLog::Instance().Error("CreateObject: no object factory is installed; \"" + name + "\" was not made");
    // The caller handed the picture to the object that was never made, so it is given up here
    // rather than kept.
    DiscardHandedPicture(picture);
    return nullptr;
  }
  return factory->Create(name, picture, x, y, z, angle, hscale, vscale);
}

CGameObjectBase* CGameScreen::CreateObject(const std::string& name, CAnimation* picture, float x, float y, float z,
                                           float angle, float hscale, float vscale) {
  // Degrees become radians for the factory: 90 becomes about 1.5707964.
  const float radians = angle * 3.1415927f / 180.0f;
  CGameObjectBase* object = MakeObject(name, picture, x, y, z, radians, hscale, vscale);
  if (object) RegisterGameObject(object);
  return object;
}

void CGameScreen::RegisterGameObject(CGameObjectBase* object) {
  if (!object) return;
  // An object is in one screen's registry at a time: the screen it leaves would
  // keep it after it is gone.
  CGameObjectOwner* previous = object->GetOwnerScreen();
  // This removes every entry the other screen holds, not just one.
  if (previous && previous != this) previous->ForgetGameObject(object);
  mObjects.push_back(object);
  object->SetOwnerScreen(this);
  object->AttachTo(this);
}

void CGameScreen::UnregisterGameObject(CGameObjectBase* object) {
  auto it = std::find(mObjects.begin(), mObjects.end(), object);
  if (it == mObjects.end()) return;
  // Only the first match is erased, so an object registered twice keeps one entry.
  mObjects.erase(it);
  // Registered twice: the object still belongs to this screen.
  if (std::find(mObjects.begin(), mObjects.end(), object) == mObjects.end()) object->SetOwnerScreen(nullptr);
}

void CGameScreen::ForgetGameObject(CGameObjectBase* object) {
  // Entry by entry through UnregisterGameObject, so that what derived screens
  // keep of the object (the object under the mouse) goes too.
  while (std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end()) UnregisterGameObject(object);
  // An object with no entries here can still name this screen as its owner, so it is cleared
  // directly.
  if (object->GetOwnerScreen() == this) object->SetOwnerScreen(nullptr);
}

CGameObjectBase* CGameScreen::GetObject(const std::string& name) const {
  for (CGameObjectBase* object : mObjects)
    if (object->GetName() == name) return object;
  return nullptr;
}

void CGameScreen::RemoveObject(const std::string& name) {
  if (CGameObjectBase* object = GetObject(name)) {
    UnregisterGameObject(object);
    // The lookup finds only the first object with that name, so any later ones stay registered.
    object->Detach();
  }
}

void CGameScreen::DeleteObject(const std::string& name) {
  if (CGameObjectBase* object = GetObject(name)) {
    UnregisterGameObject(object);
    object->Detach();
    object->Destroy();
  }
}

}  // namespace Orrery
