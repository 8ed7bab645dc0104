// Script classes "CPhysicsObject", "b2Vec2", "b2Body" and the four joint
// classes, and the global functions "DestroyJoint", "GetWorldScale",
// "SetWorldScale" and "CreateEdge". All luabind code of the physics lives here.

#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Entity.h"
#include "src/Base/ScriptBindings.h"
#include "src/Physics/PhysicsObject.h"

using namespace luabind;
using Orrery::CJointRef;
using Orrery::CPhysicsObject;
using Orrery::CPhysicsWorld;

namespace {

// A method of CPhysicsObject whose numbers are checked before it runs: NaN and
// the infinities are a script error naming the method (Orrery::RequireFinite).
template <auto Method>
struct SFinite;
template <class R, class... A, R (CPhysicsObject::*Method)(A...)>
struct SFinite<Method> {
  static inline const char* name = "";
  static R Call(CPhysicsObject& self, A... args) {
    Orrery::RequireFinite(name, {static_cast<float>(args)...});
    return (self.*Method)(args...);
  }
};
template <auto Method>
auto Finite(const char* name) {
  SFinite<Method>::name = name;
  return &SFinite<Method>::Call;
}

template <class Ref>
auto* Live(Ref& ref, const char* operation) {
  auto* joint = ref.Joint();
  if (!joint) CGameLog::Instance().Warning(std::string(operation) + ": the joint is gone");
  return joint;
}

void Prismatic_SetLimits(Orrery::CPrismaticJointRef& j, float lower, float upper) {
  Orrery::RequireFinite("b2PrismaticJoint:SetLimits", {lower, upper});
  // Box2D stops the program on limits the wrong way round.
  if (lower > upper)
    throw std::invalid_argument("b2PrismaticJoint:SetLimits: the lower limit " + std::to_string(lower) +
                                " is above the upper limit " + std::to_string(upper));
  if (auto* p = Live(j, "SetLimits")) p->SetLimits(lower, upper);
}
void Prismatic_EnableLimit(Orrery::CPrismaticJointRef& j, bool on) {
  if (auto* p = Live(j, "EnableLimit")) p->EnableLimit(on);
}
void Prismatic_EnableMotor(Orrery::CPrismaticJointRef& j, bool on) {
  if (auto* p = Live(j, "EnableMotor")) p->EnableMotor(on);
}
void Prismatic_SetMaxMotorForce(Orrery::CPrismaticJointRef& j, float f) {
  Orrery::RequireFinite("b2PrismaticJoint:SetMaxMotorForce", {f});
  if (auto* p = Live(j, "SetMaxMotorForce")) p->SetMaxMotorForce(f);
}
void Revolute_EnableMotor(Orrery::CRevoluteJointRef& j, bool on) {
  if (auto* r = Live(j, "EnableMotor")) r->EnableMotor(on);
}
void Revolute_SetMaxMotorTorque(Orrery::CRevoluteJointRef& j, float t) {
  Orrery::RequireFinite("b2RevoluteJoint:SetMaxMotorTorque", {t});
  if (auto* r = Live(j, "SetMaxMotorTorque")) r->SetMaxMotorTorque(t);
}

void DestroyJoint(CPhysicsObject*, CJointRef* joint) {
  const std::shared_ptr<CPhysicsWorld>& world = CPhysicsWorld::Current();
  if (!joint || !world || !world->Owns(joint->Get())) {
    CGameLog::Instance().Warning("DestroyJoint: the joint is not in the current physics world");
    return;
  }
  world->DestroyJoint(joint->Get());  // the handle is deleted: later uses are script errors
}

void CreateEdge(float x1, float y1, float x2, float y2) {
  Orrery::RequireFinite("CreateEdge", {x1, y1, x2, y2});
  const std::shared_ptr<CPhysicsWorld>& world = CPhysicsWorld::Current();
  if (!world) {
    CGameLog::Instance().Warning("CreateEdge: there is no physics world");
    return;
  }
  world->CreateEdge(x1, y1, x2, y2);
}

float GetWorldScale() { return CPhysicsWorld::Scale(); }
// Positions are divided by the scale: it must be a positive number.
void SetWorldScale(float s) {
  Orrery::RequireFinite("SetWorldScale", {s});
  if (!(s > 0.0f))
    throw std::invalid_argument("SetWorldScale: " + std::to_string(s) + " is no scale; it must be above 0");
  CPhysicsWorld::SetScale(s);
}

}  // namespace

void RegisterPhysicsBindings(lua_State* L) {
  module(L)[
      class_<b2Vec2>("b2Vec2")
          .def(constructor<float, float>())
          .def_readwrite("x", &b2Vec2::x)
          .def_readwrite("y", &b2Vec2::y)
          .def("Set", &b2Vec2::Set),
      class_<CJointRef>("b2Joint"),
      class_<Orrery::CBodyRef>("b2Body"),  // opaque: scripts only hold and pass it
      class_<Orrery::CPrismaticJointRef, bases<CJointRef>>("b2PrismaticJoint")
          .def("SetLimits", &Prismatic_SetLimits)
          .def("EnableLimit", &Prismatic_EnableLimit)
          .def("EnableMotor", &Prismatic_EnableMotor)
          .def("SetMaxMotorForce", &Prismatic_SetMaxMotorForce),
      class_<Orrery::CDistanceJointRef, bases<CJointRef>>("b2DistanceJoint"),
      class_<Orrery::CWeldJointRef, bases<CJointRef>>("b2WeldJoint"),
      class_<Orrery::CRevoluteJointRef, bases<CJointRef>>("b2RevoluteJoint")
          .def("EnableMotor", &Revolute_EnableMotor)
          .def("SetMaxMotorTorque", &Revolute_SetMaxMotorTorque),
      class_<CPhysicsObject>("CPhysicsObject")
          .def("SetIgnore", &CPhysicsObject::SetIgnore)
          .def("SetActive", &CPhysicsObject::SetActive)
          .def("SetAwake", &CPhysicsObject::SetAwake)
          .def("SetSensor", &CPhysicsObject::SetSensor)
          .def("IsActive", &CPhysicsObject::IsActive)
          .def("IsSensor", &CPhysicsObject::IsSensor)
          .def("IsTouching", &CPhysicsObject::IsTouching)
          .def("GetContactObject", &CPhysicsObject::GetContactObject)
          .def("SetSleepingAllowed", &CPhysicsObject::SetSleepingAllowed)
          .def("SetFriction", Finite<&CPhysicsObject::SetFriction>("CPhysicsObject:SetFriction"))
          .def("SetRestitution", Finite<&CPhysicsObject::SetRestitution>("CPhysicsObject:SetRestitution"))
          .def("SetDensity", Finite<&CPhysicsObject::SetDensity>("CPhysicsObject:SetDensity"))
          .def("ApplyLinearImpulse", Finite<&CPhysicsObject::ApplyLinearImpulse>("CPhysicsObject:ApplyLinearImpulse"))
          .def("ApplyForce", Finite<&CPhysicsObject::ApplyForce>("CPhysicsObject:ApplyForce"))
          .def("SetVelocity", Finite<&CPhysicsObject::SetVelocity>("CPhysicsObject:SetVelocity"))
          .def("SetAngularVelocity", Finite<&CPhysicsObject::SetAngularVelocity>("CPhysicsObject:SetAngularVelocity"))
          .def("SetType", &CPhysicsObject::SetType)
          .def("SetX", Finite<&CPhysicsObject::SetX>("CPhysicsObject:SetX"))
          .def("SetY", Finite<&CPhysicsObject::SetY>("CPhysicsObject:SetY"))
          .def("SetXY", Finite<&CPhysicsObject::SetXY>("CPhysicsObject:SetXY"))
          .def("SetAngle", Finite<&CPhysicsObject::SetAngle>("CPhysicsObject:SetAngle"))
          .def("GetAngle", &CPhysicsObject::GetAngle)
          .def("SetTransform", Finite<&CPhysicsObject::SetTransform>("CPhysicsObject:SetTransform"))
          .def("SetHotSpot", Finite<&CPhysicsObject::SetHotSpot>("CPhysicsObject:SetHotSpot"))
          .def("ResetMassData", &CPhysicsObject::ResetMassData)
          .def("BindWithCentre", &CPhysicsObject::BindWithCentre)
          .def("RevoluteJoin", &CPhysicsObject::RevoluteJoin)
          .def("WeldJoin", &CPhysicsObject::WeldJoin)
          .def("DistanceJoin", &CPhysicsObject::DistanceJoin)
          .def("PrismaticJoin", &CPhysicsObject::PrismaticJoin)
          .def("DragBody", &CPhysicsObject::DragBody)
          .def("DropBody", &CPhysicsObject::DropBody)
          .def("SetDragForce", Finite<&CPhysicsObject::SetDragForce>("CPhysicsObject:SetDragForce"))
          .def("GetBody", &CPhysicsObject::GetBodyRef)
          .def("SetFilterGroup", &CPhysicsObject::SetFilterGroup)
          .def("SetFilterParam", &CPhysicsObject::SetFilterParam),
      def("DestroyJoint", &DestroyJoint),
      def("GetWorldScale", &GetWorldScale),
      def("SetWorldScale", &SetWorldScale),
      def("CreateEdge", &CreateEdge)
  ];
}
