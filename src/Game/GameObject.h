#pragma once
// The game's scene object: what every game screen and play field creates with
// "CreateObject" (through the engine's object factory). It can carry a body of
// the current physics world; without a world the physics operations do nothing.

#include <memory>
#include <string>

#include "Orrery/Engine/GameObjectBase.h"

namespace Orrery {
class CPhysicsObject;
class CPhysicsWorld;
}  // namespace Orrery
using Orrery::CPhysicsObject;
using Orrery::CPhysicsWorld;

class CGameObject : public Orrery::CGameObjectBase {
 public:
  CGameObject(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z, float angle,
              float hscale, float vscale);
  ~CGameObject() override;

  void Update(float dt) override;

  // Without a physics world these do nothing and GetPhysicsObject stays null.
  void RegisterPhysicsObject();
  void UnRegisterPhysicsObject();
  CPhysicsObject* GetPhysicsObject() const { return mPhysicsObject; }
  void SetAsBox();
  void SetAsCircle();
  void SetAsGround();

  // The current physics world (the level screen makes one).
  static void SetPhysicsWorld(std::shared_ptr<CPhysicsWorld> world);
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
