#pragma once
// A rigid body for one scene object: the body lives in the current physics
// world, follows its object while inactive, sleeping or ignored, and moves its
// object while the world moves it. Scripts reach the body's settings, forces,
// joints and a mouse-drag joint through it. Positions cross between screen
// pixels and world units through the world scale.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

#include "src/Physics/PhysicsWorld.h"

namespace SOLVFramework {
class CEntity;
}

namespace Orrery {

class CPhysicsObject : public CLiveObject {
 public:
  // The size of the owner's picture in pixels (before its scale).
  using PictureSize = std::function<void(float& width, float& height)>;

  // A static, inactive body without fixtures at the owner's screen position in
  // the current world; without a world there is no body (a Warning row says so,
  // and every operation does nothing).
  CPhysicsObject(SOLVFramework::CEntity* owner, PictureSize pictureSize);
  // The body is destroyed with its joints: nothing unseen is left colliding.
  ~CPhysicsObject() override;
  CPhysicsObject(const CPhysicsObject&) = delete;
  CPhysicsObject& operator=(const CPhysicsObject&) = delete;

  void Update(float dt);
  void SetAsBox();
  void SetAsCircle();
  void SetAsGround();

  void SetIgnore(bool on) { mIgnore = on; }
  void SetActive(bool on);
  void SetAwake(bool on);
  void SetSensor(bool on);
  bool IsActive() const;
  bool IsSensor() const;
  bool IsTouching() const;
  // The other object of the first touching contact, else the owner.
  SOLVFramework::CEntity* GetContactObject() const;
  void SetSleepingAllowed(bool on);
  void SetFriction(float v);
  void SetRestitution(float v);
  void SetDensity(float v);
  void ApplyLinearImpulse(float ix, float iy, float px, float py);
  void ApplyForce(float fx, float fy, float px, float py);
  void SetVelocity(float vx, float vy);
  void SetAngularVelocity(float w);
  void SetType(int type);
  void SetX(float x);
  void SetY(float y);
  void SetXY(float x, float y);
  void SetAngle(float angle);
  float GetAngle() const;
  void SetTransform(float x, float y, float angle);
  void SetHotSpot(float hx, float hy);
  void ResetMassData();
  void BindWithCentre();
  // Joints with another object's body, made in this body's world (null, with a
  // Warning, when the other object has no body or the axis has no direction).
  CRevoluteJointRef* RevoluteJoin(SOLVFramework::CEntity* other);
  CWeldJointRef* WeldJoin(SOLVFramework::CEntity* other);
  CDistanceJointRef* DistanceJoin(SOLVFramework::CEntity* other);
  CPrismaticJointRef* PrismaticJoin(SOLVFramework::CEntity* other);
  void DragBody();
  void DropBody();
  void SetDragForce(float force);
  void SetFilterGroup(int group);
  void SetFilterParam(int category, int mask);

  b2Body* GetBody() const { return mBody; }
  // The body as scripts get it; null without a body.
  CBodyRef* GetBodyRef() const { return mBodyRef.get(); }
  b2Fixture* GetFixture() const { return mFixture; }
  bool IsDragging() const { return mDrag != nullptr; }
  SOLVFramework::CEntity* Owner() const { return mOwner; }

  // Live physics objects (the level steps its world only while there are some).
  static int LiveCount();
  // The physics object of an entity, or null.
  static CPhysicsObject* Of(const SOLVFramework::CEntity* owner);

 private:
  bool Usable(const char* operation) const;
  void AddBox(bool dynamic);
  // Adds the shape unless Box2D could not work with it, or with the body's mass
  // (dynamic: the body becomes dynamic); a Warning row names `operation`.
  void AddShape(const char* operation, const b2Shape& shape, bool dynamic);
  // False, with a Warning row naming `operation`, when a dynamic body of these
  // shapes and densities would have a mass Box2D stops the program on.
  bool MassStaysSound(const char* operation, const std::vector<std::pair<const b2Shape*, float>>& shapes) const;
  // The shape as the body's fixture: friction 0.2, no bounce, density 1.
  void AddFixture(const b2Shape& shape);
  b2MouseJoint* MakeMouseJoint();
  b2Body* PartnerBody(SOLVFramework::CEntity* other, const char* operation) const;

  SOLVFramework::CEntity* mOwner;
  PictureSize mPictureSize;
  std::shared_ptr<CPhysicsWorld> mWorld;  // kept while this body lives in it
  b2Body* mBody = nullptr;
  std::unique_ptr<CBodyRef> mBodyRef;
  b2Fixture* mFixture = nullptr;
  b2MouseJoint* mDrag = nullptr;
  bool mIgnore = false;
};

}  // namespace Orrery
