#pragma once
// A screen that keeps the game objects placed on it by name: scripts create,
// find, detach and destroy them by name. Registration does not own: the objects
// are entities attached to the screen and are destroyed with it.

#include <string>
#include <vector>

#include "Orrery/Engine/GameObjectBase.h"
#include "screens/ScreenEx.h"

namespace Orrery {

class CGameScreen : public CScreenEx, public CGameObjectOwner {
 public:
  explicit CGameScreen(const std::string& name);
  ~CGameScreen() override;

  // A new object made by the engine's factory (angle in degrees), registered and
  // attached to the screen; it owns the picture. None when no factory is installed.
  CGameObjectBase* CreateObject(const std::string& name, CAnimation* picture, float x, float y, float z, float angle,
                                float hscale, float vscale);
  virtual void RegisterGameObject(CGameObjectBase* object);
  // Removes the first entry that is this object; an object not registered is untouched.
  void UnregisterGameObject(CGameObjectBase* object) override;
  // Removes every entry of the object.
  void ForgetGameObject(CGameObjectBase* object) override;
  // The first registered object of that name (case-sensitive), or none.
  CGameObjectBase* GetObject(const std::string& name) const;
  bool HasObject(const std::string& name) const { return GetObject(name) != nullptr; }
  // Unregisters and detaches the named object; it stays alive.
  void RemoveObject(const std::string& name);
  // Unregisters, detaches and destroys the named object.
  void DeleteObject(const std::string& name);
  const std::vector<CGameObjectBase*>& GetObjects() const { return mObjects; }

 protected:
  // The object the factory makes, not yet registered (angle in radians).
  static CGameObjectBase* MakeObject(const std::string& name, CAnimation* picture, float x, float y, float z,
                                     float angle, float hscale, float vscale);

 private:
  std::vector<CGameObjectBase*> mObjects;
};

}  // namespace Orrery
