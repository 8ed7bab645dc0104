#pragma once
// The physics world of a level on Box2D: gravity in world units (positive y
// down the screen), sleeping allowed, forces cleared after every step. Screen
// pixels become world units through the world scale. Every world has a hidden
// static ground body, made first, so that mouse joints always have a first
// body. Joints handed to scripts are tracked: a joint that Box2D destroys (with
// its body, or by DestroyJoint) leaves its script handle dead, never dangling.

#include <map>
#include <memory>

#include <box2d/box2d.h>

#include "platform/core/LiveObject.h"

namespace Orrery {

class CPhysicsWorld;

// A Box2D object as scripts hold it: the engine owns the holder and deletes it
// when the object goes, so a script still holding it gets a script error
// (checked pointers), never a dangling object.
template <class T>
class CPhysicsRef : public CLiveObject {
 public:
  explicit CPhysicsRef(T* object) : mObject(object) {}
  ~CPhysicsRef() override = default;
  T* Get() const { return mObject; }

 private:
  T* mObject;
};

// A joint, owned by its world.
class CJointRef : public CPhysicsRef<b2Joint> {
 public:
  explicit CJointRef(b2Joint* joint) : CPhysicsRef(joint) {}
};
struct CRevoluteJointRef : CJointRef {
  using CJointRef::CJointRef;
  b2RevoluteJoint* Joint() const { return static_cast<b2RevoluteJoint*>(Get()); }
};
struct CWeldJointRef : CJointRef {
  using CJointRef::CJointRef;
  b2WeldJoint* Joint() const { return static_cast<b2WeldJoint*>(Get()); }
};
struct CDistanceJointRef : CJointRef {
  using CJointRef::CJointRef;
  b2DistanceJoint* Joint() const { return static_cast<b2DistanceJoint*>(Get()); }
};
struct CPrismaticJointRef : CJointRef {
  using CJointRef::CJointRef;
  b2PrismaticJoint* Joint() const { return static_cast<b2PrismaticJoint*>(Get()); }
};

// A body ("GetBody"): an opaque value, owned by its physics object and dead
// once the body is destroyed.
using CBodyRef = CPhysicsRef<b2Body>;

class CPhysicsWorld {
 public:
  // gravity in world units per second squared.
  explicit CPhysicsWorld(b2Vec2 gravity = b2Vec2(0.0f, 300.0f));
  ~CPhysicsWorld();
  CPhysicsWorld(const CPhysicsWorld&) = delete;
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

  b2World& World() { return mWorld; }
  b2Body* Ground() const { return mGround; }
  // One step: 6 velocity and 20 position iterations.
  void Step(float dt);

  // The script handle of a joint made in this world (made on first request,
  // of the joint's kind; owned by the world).
  CJointRef* Track(b2Joint* joint);
  // Destroys a joint of this world, once; its handle goes dead.
  void DestroyJoint(b2Joint* joint);
  // Destroys a body and the joints on it (their handles go dead).
  void DestroyBody(b2Body* body);
  bool Owns(b2Joint* joint) const { return joint && mJoints.count(joint) != 0; }
  // A static edge from (x1, y1) to (x2, y2) in screen pixels, on a body of its own.
  b2Body* CreateEdge(float x1, float y1, float x2, float y2);

  // The current world (the level screen makes one; scripts can set another).
  static const std::shared_ptr<CPhysicsWorld>& Current();
  static void SetCurrent(std::shared_ptr<CPhysicsWorld> world);
  // Screen pixels per world unit (1 by default).
  static float Scale();
  static void SetScale(float scale);

 private:
  class CListener : public b2DestructionListener {
   public:
    explicit CListener(CPhysicsWorld& owner) : mOwner(owner) {}
    void SayGoodbye(b2Joint* joint) override { mOwner.Forget(joint); }
    void SayGoodbye(b2Fixture*) override {}

   private:
    CPhysicsWorld& mOwner;
  };
  void Forget(b2Joint* joint);

  b2World mWorld;
  CListener mListener;
  b2Body* mGround = nullptr;
  std::map<b2Joint*, std::unique_ptr<CJointRef>> mJoints;
};

}  // namespace Orrery
