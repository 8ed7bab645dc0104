/*
 * Wraps a Box2D world with a hidden static ground body and a map from joints to their script
 * handles, and keeps the current world and the pixel scale as state shared by all code. Track adds
 * joints to the map. Forget removes them, either from DestroyJoint or from the destruction
 * listener when Box2D removes a body's joints.
 */
#include "src/Physics/PhysicsWorld.h"

#include <cmath>

namespace Orrery {
namespace {

// A function-local static, made on first call and shared by Current and SetCurrent.
std::shared_ptr<CPhysicsWorld>& CurrentSlot() {
  static std::shared_ptr<CPhysicsWorld> world;
  return world;
}
float gWorldScale = 1.0f;

}  // namespace

CPhysicsWorld::CPhysicsWorld(b2Vec2 gravity) : mWorld(gravity), mListener(*this) {
  mWorld.SetAllowSleeping(true);
  mWorld.SetAutoClearForces(true);
  // Registered before any body exists, so joints destroyed along with their bodies are forgotten.
  mWorld.SetDestructionListener(&mListener);
  b2BodyDef ground;  // static, at the origin, no fixtures
  mGround = mWorld.CreateBody(&ground);
}

CPhysicsWorld::~CPhysicsWorld() {
  mJoints.clear();
  mWorld.SetDestructionListener(nullptr);
}

void CPhysicsWorld::Step(float dt) {
  // A zero, negative, NaN or infinite dt skips the step, since NaN fails dt > 0.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  mWorld.Step(dt, 6, 20);
}

CJointRef* CPhysicsWorld::Track(b2Joint* joint) {
  if (!joint) return nullptr;
  // operator[] inserts an empty slot first, so later calls for the same joint return the same
  // handle.
  std::unique_ptr<CJointRef>& ref = mJoints[joint];
  if (!ref) {
    switch (joint->GetType()) {
      case e_revoluteJoint: ref = std::make_unique<CRevoluteJointRef>(joint); break;
      case e_weldJoint: ref = std::make_unique<CWeldJointRef>(joint); break;
      case e_distanceJoint: ref = std::make_unique<CDistanceJointRef>(joint); break;
      case e_prismaticJoint: ref = std::make_unique<CPrismaticJointRef>(joint); break;
      default: ref = std::make_unique<CJointRef>(joint); break;
    }
  }
  return ref.get();
}

void CPhysicsWorld::Forget(b2Joint* joint) { mJoints.erase(joint); }

void CPhysicsWorld::DestroyJoint(b2Joint* joint) {
  if (!joint) return;
  Forget(joint);
  mWorld.DestroyJoint(joint);
}

void CPhysicsWorld::DestroyBody(b2Body* body) {
  // The ground is never destroyed, so mouse joints keep their first body.
  if (!body || body == mGround) return;
  // The listener is told about the body's joints; their handles go dead.
  mWorld.DestroyBody(body);
}

b2Body* CPhysicsWorld::CreateEdge(float x1, float y1, float x2, float y2) {
  b2BodyDef def;  // static, enabled, at the origin
  b2Body* body = mWorld.CreateBody(&def);
  b2EdgeShape edge;
  // Pixels become world units, so at scale 2 a point (100, 50) becomes (50, 25).
  edge.SetTwoSided(b2Vec2(x1 / Scale(), y1 / Scale()), b2Vec2(x2 / Scale(), y2 / Scale()));
  b2FixtureDef f;
  f.shape = &edge;
  f.friction = 0.2f;
  f.restitution = 0.0f;
  f.density = 0.0f;
  body->CreateFixture(&f);
  return body;
}

const std::shared_ptr<CPhysicsWorld>& CPhysicsWorld::Current() { return CurrentSlot(); }
void CPhysicsWorld::SetCurrent(std::shared_ptr<CPhysicsWorld> world) { CurrentSlot() = std::move(world); }
float CPhysicsWorld::Scale() { return gWorldScale; }
void CPhysicsWorld::SetScale(float scale) {
  // Rejected values keep the previous scale, so the divisions by Scale never divide by zero.
  if (scale > 0.0f && std::isfinite(scale)) gWorldScale = scale;
}

}  // namespace Orrery
