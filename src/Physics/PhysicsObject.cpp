#include "src/Physics/PhysicsObject.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Engine.h"
#include "framework/Entity.h"

namespace Orrery {
namespace {

constexpr float kDensity = 1.0f;  // of every new shape

std::map<const SOLVFramework::CEntity*, CPhysicsObject*>& Registry() {
  static std::map<const SOLVFramework::CEntity*, CPhysicsObject*> bodies;
  return bodies;
}

float Scale() { return CPhysicsWorld::Scale(); }

void Warn(const std::string& text) { CGameLog::Instance().Warning(text); }

// A number as a Warning row shows it ("300", "0.5", "NaN", "1e-38").
std::string Num(float v) {
  if (std::isnan(v)) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// The area of a polygon as Box2D works it out for its mass (triangles fanned
// from the first corner, in float): Box2D stops the program on a polygon whose
// area is not above its epsilon.
float PolygonArea(const b2PolygonShape& poly) {
  const b2Vec2 s = poly.m_vertices[0];
  float area = 0.0f;
  for (int32 i = 0; i < poly.m_count; ++i) {
    const b2Vec2 e1 = poly.m_vertices[i] - s;
    const b2Vec2 e2 = poly.m_vertices[i + 1 < poly.m_count ? i + 1 : 0] - s;
    area += 0.5f * b2Cross(e1, e2);
  }
  return area;
}

// A shape Box2D can weigh: a polygon with an area clear of Box2D's epsilon (not
// turned inside out by a negative scale, not NaN), a circle of a finite radius.
bool SoundShape(const b2Shape& shape) {
  if (shape.GetType() == b2Shape::e_polygon)
    return PolygonArea(static_cast<const b2PolygonShape&>(shape)) > 4.0f * b2_epsilon;
  return std::isfinite(shape.m_radius);
}

// The shapes of a body with their densities, as its mass would be worked out.
using ShapeMass = std::vector<std::pair<const b2Shape*, float>>;
ShapeMass ShapesOf(const b2Body& body) {
  ShapeMass shapes;
  for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
    shapes.emplace_back(f->GetShape(), f->GetDensity());
  return shapes;
}

// Whether Box2D can work out the mass of a dynamic body of these shapes
// (b2Body::ResetMassData, done the same way here first): it stops the program
// on a polygon without area and on a rotational inertia that is not above 0 once
// taken about the centre of mass, which an infinite mass gives, and a shape so
// far from the body's origin that float rounding eats the shape's own inertia
// (the inertia about the centre must stand clear of that rounding).
bool SoundMass(const ShapeMass& shapes) {
  float mass = 0.0f, inertia = 0.0f;
  b2Vec2 centre(0.0f, 0.0f);
  for (const auto& [shape, density] : shapes) {
    if (density == 0.0f) continue;
    if (!SoundShape(*shape)) return false;
    b2MassData m;
    shape->ComputeMass(&m, density);
    mass += m.mass;
    centre += m.mass * m.center;
    inertia += m.I;
  }
  if (!std::isfinite(mass) || !std::isfinite(inertia) || !centre.IsValid()) return false;
  if (mass > 0.0f) centre *= 1.0f / mass;
  if (!(inertia > 0.0f)) return true;  // Box2D leaves such a body without rotational inertia
  const float aboutCentre = inertia - mass * b2Dot(centre, centre);
  return std::isfinite(aboutCentre) && aboutCentre > 1e-5f * inertia;
}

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
  // Box2D stops the program on a body made at no number (an object placed at NaN
  // or infinity, or so far out that the world scale makes it infinite).
  if (!def.position.IsValid() || !std::isfinite(def.angle)) {
    Warn("Physics object of \"" + owner->GetName() + "\": its place (" + Num(owner->GetScrX()) + ", " +
         Num(owner->GetScrY()) + ", angle " + Num(def.angle) + ") at world scale " + Num(Scale()) +
         " is no finite point of the physics world; it has no body");
    return;
  }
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

bool CPhysicsObject::MassStaysSound(const char* operation, const ShapeMass& shapes) const {
  if (SoundMass(shapes)) return true;
  Warn(std::string(operation) + ": the body of \"" + mOwner->GetName() +
       "\" would get a mass the physics cannot work with (infinite, or a shape without area or too far from "
       "the object's point); nothing changes");
  return false;
}

void CPhysicsObject::AddBox(bool dynamic) {
  const char* operation = dynamic ? "SetAsBox" : "SetAsGround";
  if (!Usable(operation)) return;
  float w = 0, h = 0;
  if (mPictureSize) mPictureSize(w, h);
  b2PolygonShape box;
  const float hx = std::max(mOwner->GetScaleX() * w * 0.5f / Scale(), b2_linearSlop);
  const float hy = std::max(mOwner->GetScaleY() * h * 0.5f / Scale(), b2_linearSlop);
  box.SetAsBox(hx, hy);
  AddShape(operation, box, dynamic);
}

void CPhysicsObject::AddShape(const char* operation, const b2Shape& shape, bool dynamic) {
  if (!SoundShape(shape)) {
    float w = 0, h = 0;
    if (mPictureSize) mPictureSize(w, h);
    Warn(std::string(operation) + ": the picture of \"" + mOwner->GetName() + "\" (" + Num(w) + " x " + Num(h) +
         " at scale " + Num(mOwner->GetScaleX()) + ", " + Num(mOwner->GetScaleY()) +
         ") gives no shape the physics can work with; no shape is added");
    return;
  }
  if (dynamic || mBody->GetType() == b2_dynamicBody) {
    // Made dynamic first with the shapes it has, then weighed with the new one.
    ShapeMass shapes = ShapesOf(*mBody);
    if (!MassStaysSound(operation, shapes)) return;
    shapes.emplace_back(&shape, kDensity);
    if (!MassStaysSound(operation, shapes)) return;
  }
  if (dynamic) mBody->SetType(b2_dynamicBody);
  AddFixture(shape);
}

void CPhysicsObject::AddFixture(const b2Shape& shape) {
  b2FixtureDef f;
  f.shape = &shape;
  f.friction = 0.2f;
  f.restitution = 0.0f;
  f.density = kDensity;
  mFixture = mBody->CreateFixture(&f);
}

void CPhysicsObject::SetAsBox() { AddBox(true); }
void CPhysicsObject::SetAsGround() { AddBox(false); }

void CPhysicsObject::SetAsCircle() {
  if (!Usable("SetAsCircle")) return;
  float w = 0, h = 0;
  if (mPictureSize) mPictureSize(w, h);
  b2CircleShape circle;
  circle.m_radius = std::max(mOwner->GetScaleX() * w * 0.5f / Scale(), b2_linearSlop);
  AddShape("SetAsCircle", circle, true);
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
  if (v < 0.0f) {
    Warn("SetDensity: " + Num(v) + " is no density (it is below 0); nothing changes");
    return;
  }
  if (!mBody) return;
  if (mBody->GetType() == b2_dynamicBody) {
    ShapeMass shapes = ShapesOf(*mBody);
    for (auto& shape : shapes)
      if (mFixture && shape.first == mFixture->GetShape()) shape.second = v;
    if (!MassStaysSound("SetDensity", shapes)) return;
  }
  if (mFixture) mFixture->SetDensity(v);
  mBody->ResetMassData();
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
  if (type == b2_dynamicBody && !MassStaysSound("SetType", ShapesOf(*mBody))) return;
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
  b2PolygonShape moved = *poly;
  moved.m_vertices[0].Set(-a, -b);
  moved.m_vertices[1].Set(c, -b);
  moved.m_vertices[2].Set(c, d);
  moved.m_vertices[3].Set(-a, d);
  moved.m_centroid.Set(a - sx * w * 0.5f / s, b - sy * h * 0.5f / s);
  // The box is weighed when the body's mass is next worked out: a box turned
  // inside out (a negative scale) or moved far from the body's point is refused now.
  if (!SoundShape(moved)) {
    Warn("SetHotSpot: the box of \"" + mOwner->GetName() + "\" would have no area or be turned inside out (scale " +
         Num(sx) + ", " + Num(sy) + "); nothing changes");
    return;
  }
  ShapeMass shapes = ShapesOf(*mBody);
  for (auto& shape : shapes)
    if (shape.first == poly) shape.first = &moved;
  if (mBody->GetType() == b2_dynamicBody && !MassStaysSound("SetHotSpot", shapes)) return;
  *poly = moved;
}

void CPhysicsObject::ResetMassData() {
  if (!mBody) return;
  if (mBody->GetType() == b2_dynamicBody && !MassStaysSound("ResetMassData", ShapesOf(*mBody))) return;
  mBody->ResetMassData();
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
  // Box2D stops the program on a joint of a body with itself (a play field's
  // CreateObject of a name it holds gives the same object back).
  if (partner == this) {
    Warn(std::string(operation) + ": \"" + mOwner->GetName() + "\" cannot be joined to itself");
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
