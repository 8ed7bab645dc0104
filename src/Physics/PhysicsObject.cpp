#include "src/Physics/PhysicsObject.h"

#include <cmath>
#include <map>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Engine.h"
#include "framework/Entity.h"

namespace Orrery {
namespace {

std::map<const SOLVFramework::CEntity*, CPhysicsObject*>& Registry() {
  static std::map<const SOLVFramework::CEntity*, CPhysicsObject*> bodies;
  return bodies;
}

float Scale() { return CPhysicsWorld::Scale(); }

void Warn(const std::string& text) { CGameLog::Instance().Warning(text); }

}  // namespace

int CPhysicsObject::LiveCount() { return static_cast<int>(Registry().size()); }

CPhysicsObject* CPhysicsObject::Of(const SOLVFramework::CEntity* owner) {
  auto it = Registry().find(owner);
  return it == Registry().end() ? nullptr : it->second;
}

CPhysicsObject::CPhysicsObject(SOLVFramework::CEntity* owner, PictureSize pictureSize)
    : mOwner(owner), mPictureSize(std::move(pictureSize)), mWorld(CPhysicsWorld::Current()) {
  Registry()[owner] = this;
  if (!mWorld) {
    Warn("Physics object without a physics world: " + owner->GetName());
    return;
  }
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position.Set(owner->GetScrX() / Scale(), owner->GetScrY() / Scale());
  def.angle = owner->GetAngle();
  def.allowSleep = true;
  def.awake = true;
  def.enabled = false;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  mBody = mWorld->World().CreateBody(&def);
  mBodyRef = std::make_unique<CBodyRef>(mBody);
}

CPhysicsObject::~CPhysicsObject() {
  Registry().erase(mOwner);
  mBodyRef.reset();                                 // a body a script still holds is dead from here on
  if (mBody && mWorld) mWorld->DestroyBody(mBody);  // its joints go with it
}

bool CPhysicsObject::Usable(const char* operation) const {
  if (mBody) return true;
  Warn(std::string(operation) + ": the physics object has no body (no physics world)");
  return false;
}

void CPhysicsObject::Update(float) {
  if (!mBody) return;
  if (mBody->IsEnabled() && mBody->IsAwake() && !mIgnore) {
    const b2Vec2 p = mBody->GetPosition();
    mOwner->SetScrXY(p.x * Scale(), p.y * Scale());
    mOwner->SetAngle(mBody->GetAngle());
  } else {
    // An object placed at a position that is no number (NaN, infinite) leaves its
    // body where it was: the world never holds such a value.
    const b2Vec2 at(mOwner->GetX() / Scale(), mOwner->GetY() / Scale());
    if (at.IsValid() && std::isfinite(mOwner->GetAngle())) mBody->SetTransform(at, mOwner->GetAngle());
  }
  if (mDrag) {
    if (SOLVFramework::CEngine* engine = SOLVFramework::GetEngine())
      mDrag->SetTarget(b2Vec2(engine->GetMouseX() / Scale(), engine->GetMouseY() / Scale()));
  }
}

void CPhysicsObject::AddBox(bool dynamic) {
  if (!Usable("SetAsBox")) return;
  float w = 0, h = 0;
  if (mPictureSize) mPictureSize(w, h);
  if (dynamic) mBody->SetType(b2_dynamicBody);
  b2PolygonShape box;
  const float hx = std::max(mOwner->GetScaleX() * w * 0.5f / Scale(), b2_linearSlop);
  const float hy = std::max(mOwner->GetScaleY() * h * 0.5f / Scale(), b2_linearSlop);
  box.SetAsBox(hx, hy);
  AddFixture(box);
}

void CPhysicsObject::AddFixture(const b2Shape& shape) {
  b2FixtureDef f;
  f.shape = &shape;
  f.friction = 0.2f;
  f.restitution = 0.0f;
  f.density = 1.0f;
  mFixture = mBody->CreateFixture(&f);
}

void CPhysicsObject::SetAsBox() { AddBox(true); }
void CPhysicsObject::SetAsGround() { AddBox(false); }

void CPhysicsObject::SetAsCircle() {
  if (!Usable("SetAsCircle")) return;
  float w = 0, h = 0;
  if (mPictureSize) mPictureSize(w, h);
  mBody->SetType(b2_dynamicBody);
  b2CircleShape circle;
  circle.m_radius = std::max(mOwner->GetScaleX() * w * 0.5f / Scale(), b2_linearSlop);
  AddFixture(circle);
}

void CPhysicsObject::SetActive(bool on) {
  if (mBody) mBody->SetEnabled(on);
}
void CPhysicsObject::SetAwake(bool on) {
  if (mBody) mBody->SetAwake(on);
}
bool CPhysicsObject::IsActive() const { return mBody && mBody->IsEnabled(); }

void CPhysicsObject::SetSensor(bool on) {
  if (!mBody || !mBody->GetFixtureList()) {
    Warn("SetSensor: the physics object has no shape");
    return;
  }
  mBody->GetFixtureList()->SetSensor(on);
}

bool CPhysicsObject::IsSensor() const {
  if (!mBody || !mBody->GetFixtureList()) {
    Warn("IsSensor: the physics object has no shape");
    return false;
  }
  return mBody->GetFixtureList()->IsSensor();
}

bool CPhysicsObject::IsTouching() const {
  const b2ContactEdge* edge = mBody ? mBody->GetContactList() : nullptr;
  return edge && edge->contact->IsTouching();
}

SOLVFramework::CEntity* CPhysicsObject::GetContactObject() const {
  if (!IsTouching()) return mOwner;
  b2Body* other = mBody->GetContactList()->other;
  auto* object = reinterpret_cast<CPhysicsObject*>(other->GetUserData().pointer);
  return object ? object->mOwner : mOwner;
}

void CPhysicsObject::SetSleepingAllowed(bool on) {
  if (mBody) mBody->SetSleepingAllowed(on);
}
void CPhysicsObject::SetFriction(float v) {
  if (mFixture) mFixture->SetFriction(v);
}
void CPhysicsObject::SetRestitution(float v) {
  if (mFixture) mFixture->SetRestitution(v);
}
void CPhysicsObject::SetDensity(float v) {
  if (mFixture) mFixture->SetDensity(v);
  if (mBody) mBody->ResetMassData();
}
void CPhysicsObject::ApplyLinearImpulse(float ix, float iy, float px, float py) {
  if (mBody) mBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px / Scale(), py / Scale()), true);
}
void CPhysicsObject::ApplyForce(float fx, float fy, float px, float py) {
  if (mBody) mBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(px / Scale(), py / Scale()), true);
}
void CPhysicsObject::SetVelocity(float vx, float vy) {
  if (mBody) mBody->SetLinearVelocity(b2Vec2(vx, vy));
}
void CPhysicsObject::SetAngularVelocity(float w) {
  if (mBody) mBody->SetAngularVelocity(w);
}
void CPhysicsObject::SetType(int type) {
  if (!mBody) return;
  if (type < 0 || type > 2) {
    Warn("SetType: no body type " + std::to_string(type));
    return;
  }
  mBody->SetType(static_cast<b2BodyType>(type));
}
void CPhysicsObject::SetX(float x) {
  if (mBody) mBody->SetTransform(b2Vec2(x / Scale(), mBody->GetPosition().y), mBody->GetAngle());
}
void CPhysicsObject::SetY(float y) {
  if (mBody) mBody->SetTransform(b2Vec2(mBody->GetPosition().x, y / Scale()), mBody->GetAngle());
}
void CPhysicsObject::SetXY(float x, float y) {
  if (mBody) mBody->SetTransform(b2Vec2(x / Scale(), y / Scale()), mBody->GetAngle());
}
void CPhysicsObject::SetAngle(float angle) {
  if (mBody) mBody->SetTransform(mBody->GetPosition(), angle);
}
float CPhysicsObject::GetAngle() const { return mBody ? mBody->GetAngle() : 0.0f; }
void CPhysicsObject::SetTransform(float x, float y, float angle) {
  if (mBody) mBody->SetTransform(b2Vec2(x / Scale(), y / Scale()), angle);
}

void CPhysicsObject::SetHotSpot(float hx, float hy) {
  if (!mFixture || mFixture->GetShape()->GetType() != b2Shape::e_polygon) {
    Warn("SetHotSpot: the physics object has no box");
    return;
  }
  auto* poly = static_cast<b2PolygonShape*>(mFixture->GetShape());
  if (poly->m_count != 4) return;
  float w = 0, h = 0;
  if (mPictureSize) mPictureSize(w, h);
  const float sx = mOwner->GetScaleX(), sy = mOwner->GetScaleY(), s = Scale();
  const float a = sx * hx / s, b = sy * hy / s, c = sx * (w - hx) / s, d = sy * (h - hy) / s;
  poly->m_vertices[0].Set(-a, -b);
  poly->m_vertices[1].Set(c, -b);
  poly->m_vertices[2].Set(c, d);
  poly->m_vertices[3].Set(-a, d);
  poly->m_centroid.Set(a - sx * w * 0.5f / s, b - sy * h * 0.5f / s);
}

void CPhysicsObject::ResetMassData() {
  if (mBody) mBody->ResetMassData();
}

b2MouseJoint* CPhysicsObject::MakeMouseJoint() {
  if (!Usable("DragBody")) return nullptr;
  b2MouseJointDef def;
  // The body made before this one (the world's hidden ground body at least).
  def.bodyA = mBody->GetNext() ? mBody->GetNext() : mWorld->Ground();
  def.bodyB = mBody;
  def.target = mBody->GetPosition();
  const float mass = mBody->GetMass();
  def.maxForce = mass * 10000.0f / Scale();
  // Stiffness and damping from the dragged body's mass alone, 100 Hz, ratio 0.
  const float omega = 2.0f * b2_pi * 100.0f;
  def.stiffness = mass * omega * omega;
  def.damping = 0.0f;
  def.collideConnected = true;
  // Box2D stops the program on a joint whose values are no numbers (a mass that
  // overflowed with an enormous density, say): such a body is not held.
  if (!def.target.IsValid() || !std::isfinite(def.maxForce) || !std::isfinite(def.stiffness)) {
    Warn("DragBody: the body's position or mass is not a finite number; it is not held");
    return nullptr;
  }
  return static_cast<b2MouseJoint*>(mWorld->World().CreateJoint(&def));
}

void CPhysicsObject::BindWithCentre() { MakeMouseJoint(); }

void CPhysicsObject::DragBody() {
  if (!Usable("DragBody")) return;
  DropBody();  // an earlier drag joint goes first
  mDrag = MakeMouseJoint();
}

void CPhysicsObject::DropBody() {
  if (!mDrag) return;
  mWorld->DestroyJoint(mDrag);
  mDrag = nullptr;
}

void CPhysicsObject::SetDragForce(float force) {
  if (mDrag) mDrag->SetMaxForce(force);
}

void CPhysicsObject::SetFilterGroup(int group) {
  if (!mFixture) return;
  b2Filter f = mFixture->GetFilterData();
  f.groupIndex = static_cast<int16>(group);
  mFixture->SetFilterData(f);
}

void CPhysicsObject::SetFilterParam(int category, int mask) {
  if (!mFixture) return;
  b2Filter f = mFixture->GetFilterData();
  f.categoryBits = static_cast<uint16>(category);
  f.maskBits = static_cast<uint16>(mask);
  mFixture->SetFilterData(f);
}

b2Body* CPhysicsObject::PartnerBody(SOLVFramework::CEntity* other, const char* operation) const {
  if (!Usable(operation)) return nullptr;
  CPhysicsObject* partner = other ? Of(other) : nullptr;
  if (!partner || !partner->mBody || partner->mWorld != mWorld) {
    Warn(std::string(operation) + ": the other object has no body in this physics world");
    return nullptr;
  }
  return partner->mBody;
}

CRevoluteJointRef* CPhysicsObject::RevoluteJoin(SOLVFramework::CEntity* other) {
  b2Body* b = PartnerBody(other, "RevoluteJoin");
  if (!b) return nullptr;
  b2RevoluteJointDef def;
  def.Initialize(mBody, b, mBody->GetWorldCenter());
  return static_cast<CRevoluteJointRef*>(mWorld->Track(mWorld->World().CreateJoint(&def)));
}

CWeldJointRef* CPhysicsObject::WeldJoin(SOLVFramework::CEntity* other) {
  b2Body* b = PartnerBody(other, "WeldJoin");
  if (!b) return nullptr;
  b2WeldJointDef def;
  def.Initialize(mBody, b, mBody->GetWorldCenter());
  return static_cast<CWeldJointRef*>(mWorld->Track(mWorld->World().CreateJoint(&def)));
}

CDistanceJointRef* CPhysicsObject::DistanceJoin(SOLVFramework::CEntity* other) {
  b2Body* b = PartnerBody(other, "DistanceJoin");
  if (!b) return nullptr;
  b2DistanceJointDef def;
  def.Initialize(mBody, b, mBody->GetWorldCenter(), b->GetWorldCenter());
  def.stiffness = 0.0f;  // frequency 0: a rigid rod
  def.damping = 0.0f;
  return static_cast<CDistanceJointRef*>(mWorld->Track(mWorld->World().CreateJoint(&def)));
}

CPrismaticJointRef* CPhysicsObject::PrismaticJoin(SOLVFramework::CEntity* other) {
  b2Body* b = PartnerBody(other, "PrismaticJoin");
  if (!b) return nullptr;
  b2Vec2 axis(other->GetX() - mOwner->GetX(), other->GetY() - mOwner->GetY());
  if (axis.Normalize() < b2_epsilon) {
    Warn("PrismaticJoin: both objects stand at the same place, so the joint has no direction");
    return nullptr;
  }
  b2PrismaticJointDef def;
  def.Initialize(mBody, b, mBody->GetWorldCenter(), axis);
  return static_cast<CPrismaticJointRef*>(mWorld->Track(mWorld->World().CreateJoint(&def)));
}

}  // namespace Orrery
