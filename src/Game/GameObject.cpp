/*
 * Adds an optional physics body to the engine's scene object. RegisterPhysicsObject builds a
 * CPhysicsObject in the current physics world and gives it a callback that reads the picture's
 * size. Update then advances that body after the base update of each frame. The shape setters and
 * SetGravity act only when a body or a world exists, and destroying the object deletes its body.
 * CFactory is the hook through which the engine's CreateObject calls produce CGameObjects.
 */
#include "src/Game/GameObject.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "src/Physics/PhysicsObject.h"

CGameObject::CGameObject(const std::string& name, Orrery::CAnimation* picture, float x, float y, float z, float angle,
                         float hscale, float vscale)
    : CGameObjectBase(name, picture, x, y, z, angle, hscale, vscale) {}

// Deleting the body here means no world keeps a body for an object that is gone.
CGameObject::~CGameObject() { UnRegisterPhysicsObject(); }

void CGameObject::Update(float dt) {
  CGameObjectBase::Update(dt);
  // The body is stepped after the base update (animation, following particles) of the same frame.
  if (mPhysicsObject) mPhysicsObject->Update(dt);
}

void CGameObject::RegisterPhysicsObject() {
  // A second call keeps the body it already has.
  if (mPhysicsObject) return;
  if (!CPhysicsWorld::Current()) {
    CGameLog::Instance().Warning("RegisterPhysicsObject: there is no physics world; \"" + GetName() +
                                 "\" stays without a body");
    return;
  }
  // The callback reads the picture whenever the physics object asks, so a picture swapped in later
  // sizes the next fixture; with no picture it reports 0 by 0. It captures this, which is why the
  // destructor deletes the physics object first.
  mPhysicsObject = new CPhysicsObject(this, [this](float& w, float& h) {
    const Orrery::CAnimation* picture = GetAnimation();
    w = picture ? picture->GetWidth() : 0.0f;
    h = picture ? picture->GetHeight() : 0.0f;
  });
  // An object at no finite place gets no body (its Warning row says why).
  if (!mPhysicsObject->GetBody()) UnRegisterPhysicsObject();
}

// The body goes with its physics object (nothing unseen keeps colliding).
void CGameObject::UnRegisterPhysicsObject() {
  // Deleting null does nothing, so unregistering an object without a body leaves it as it was.
  delete mPhysicsObject;
  mPhysicsObject = nullptr;
}

void CGameObject::SetAsBox() {
  if (mPhysicsObject) mPhysicsObject->SetAsBox();
}
void CGameObject::SetAsCircle() {
  if (mPhysicsObject) mPhysicsObject->SetAsCircle();
}
void CGameObject::SetAsGround() {
  if (mPhysicsObject) mPhysicsObject->SetAsGround();
}

// The shared reference passed in becomes the current world, and holding it keeps that world alive;
// null makes no world current.
void CGameObject::SetPhysicsWorld(std::shared_ptr<CPhysicsWorld> world) { CPhysicsWorld::SetCurrent(std::move(world)); }
// A plain pointer into the current shared world; null when there is none.
CPhysicsWorld* CGameObject::GetPhysicsWorld() { return CPhysicsWorld::Current().get(); }

void SetGravity(float x, float y) {
  if (const std::shared_ptr<CPhysicsWorld>& world = CPhysicsWorld::Current()) world->World().SetGravity(b2Vec2(x, y));
}

namespace Orrery {

CGameObjectBase* CFactory::Create(const std::string& name, CAnimation* picture, float x, float y, float z, float angle,
                                  float hscale, float vscale) {
  // With nothrow, a failed allocation returns null instead of throwing.
  return new (std::nothrow) CGameObject(name, picture, x, y, z, angle, hscale, vscale);
}

}  // namespace Orrery
