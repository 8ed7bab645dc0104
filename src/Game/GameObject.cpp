#include "src/Game/GameObject.h"

#include <new>

#include "Orrery/Core/Log/GameLog.h"

namespace {
CPhysicsWorld* gPhysicsWorld = nullptr;
}  // namespace

CGameObject::CGameObject(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z,
                         float angle, float hscale, float vscale)
    : CGameObjectBase(name, picture, x, y, z, angle, hscale, vscale) {}

CGameObject::~CGameObject() { UnRegisterPhysicsObject(); }

void CGameObject::Update(float dt) {
  CGameObjectBase::Update(dt);
  // A physics body would synchronise with the entity here.
}

void CGameObject::Render() { CGameObjectBase::Render(); }

void CGameObject::RegisterPhysicsObject() {
  if (mPhysicsObject) return;
  if (!gPhysicsWorld) {
    CGameLog::Instance().Warning("RegisterPhysicsObject: there is no physics world; \"" + GetName() +
                                 "\" stays without a body");
    return;
  }
}

void CGameObject::UnRegisterPhysicsObject() { mPhysicsObject = nullptr; }

void CGameObject::SetAsBox() {}
void CGameObject::SetAsCircle() {}
void CGameObject::SetAsGround() {}

void CGameObject::SetPhysicsWorld(CPhysicsWorld* world) { gPhysicsWorld = world; }
CPhysicsWorld* CGameObject::GetPhysicsWorld() { return gPhysicsWorld; }

void SetGravity(float, float) {}

namespace Orrery {

CGameObjectBase* CFactory::Create(const std::string& name, CAnimation* picture, float x, float y, float z,
                                  float angle, float hscale, float vscale) {
  return new (std::nothrow) CGameObject(name, picture, x, y, z, angle, hscale, vscale);
}

}  // namespace Orrery
