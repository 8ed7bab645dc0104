#pragma once
// The game's scene object: what every game screen and play field creates with
// "CreateObject" (through the engine's object factory). It can carry a body of
// the physics world; until the game has a physics world, no object has one and
// the physics operations do nothing.

#include <string>

#include "Orrery/Engine/GameObjectBase.h"

class CPhysicsObject;
class CPhysicsWorld;

class CGameObject : public Orrery::CGameObjectBase {
 public:
  CGameObject(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z, float angle,
              float hscale, float vscale);
  ~CGameObject() override;

  void Update(float dt) override;
  void Render() override;

  // Without a physics world these do nothing and GetPhysicsObject stays null.
  void RegisterPhysicsObject();
  void UnRegisterPhysicsObject();
  CPhysicsObject* GetPhysicsObject() const { return mPhysicsObject; }
  void SetAsBox();
  void SetAsCircle();
  void SetAsGround();

  static void SetPhysicsWorld(CPhysicsWorld* world);
  static CPhysicsWorld* GetPhysicsWorld();

 private:
  CPhysicsObject* mPhysicsObject = nullptr;
};

// Gravity of the current physics world; nothing without one.
void SetGravity(float x, float y);

namespace Orrery {

// The factory the game installs: it makes CGameObjects.
class CFactory : public CFactoryBase {
 public:
  CGameObjectBase* Create(const std::string& name, CAnimation* picture, float x, float y, float z, float angle,
                          float hscale, float vscale) override;
};

}  // namespace Orrery
