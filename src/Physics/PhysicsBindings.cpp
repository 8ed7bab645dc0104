// Script classes "CPhysicsObject", "b2Vec2", "b2Body" and the four joint
// classes, and the global functions "DestroyJoint", "GetWorldScale",
// "SetWorldScale" and "CreateEdge". All luabind code of the physics lives here.

#include <stdexcept>
#include <string>
#include <type_traits>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Entity.h"
#include "src/Base/ScriptBindings.h"
#include "src/Physics/PhysicsObject.h"

using namespace luabind;
using Orrery::CJointRef;
using Orrery::CPhysicsObject;
using Orrery::CPhysicsWorld;

namespace {

// Numbers from scripts on their way into the physics: Box2D keeps a NaN or an
// infinity it is given and spreads it to every body it touches, so NaN, the
// infinities and numbers beyond a float are refused, a script error naming the
// operation (script::RequireFloatArguments). The bindings take the numbers as
// the script gave them (doubles), so the error shows them as given.
template <class T>
using ScriptNumber = std::conditional_t<std::is_same_v<T, float>, double, T>;

// A method of CPhysicsObject whose numbers are checked before it runs.
template <auto Method>
struct SFinite;
// Deduces the return type R and the parameter types A from the member pointer, so each bound
// method gets its own class and its own name. Only non-const methods match, and every wrapped
// setter here is non-const.
template <class R, class... A, R (CPhysicsObject::*Method)(A...)>
struct SFinite<Method> {
  // Filled in by Finite while the module is built. It stays empty until then, and the last Finite
  // call for a method decides the name its errors show.
  static inline const char* name = "";
  // For SetXY(float, float) the bound function is Call(CPhysicsObject&, double, double): the Lua
  // number arrives as a double, and parameters of any other type pass through unchanged.
  static R Call(CPhysicsObject& self, ScriptNumber<A>... args) {
    // Every number is checked before any of them reaches the object, so SetTransform(10, NaN, 0)
    // changes nothing. A value of 1e39, beyond a float, is refused here rather than turned into an
    // infinity by the cast below.
    script::RequireFloatArguments(name, {static_cast<double>(args)...});
    // Narrowed to float, the type Box2D takes, only after the check, so 0.1 arrives as the nearest
    // float.
    return (self.*Method)(static_cast<A>(args)...);
  }
};
// Returns a plain function whose first parameter is the object; luabind binds it as a method with
// the script object as self.
template <auto Method>
auto Finite(const char* name) {
  // Runs while RegisterPhysicsBindings builds the module, so each name is set before a script can
  // call the method.
  SFinite<Method>::name = name;
  return &SFinite<Method>::Call;
}

// Gives the joint behind a script's reference, typed by that reference (a prismatic reference
// gives a prismatic joint), or null with a Warning row when the joint is gone.
template <class Ref>
auto* Live(Ref& ref, const char* operation) {
  auto* joint = ref.Joint();
  // A Warning rather than a script error: a call on a gone joint does nothing and the script goes
  // on. The row names only the method, such as "SetLimits", without its class.
  if (!joint) CGameLog::Instance().Warning(std::string(operation) + ": the joint is gone");
  return joint;
}

// The numbers are checked first, then their order, then the joint. So SetLimits(5, 2) is an error
// even on a gone joint, with the message "...the lower limit 5.000000 is above the upper limit
// 2.000000".
void Prismatic_SetLimits(Orrery::CPrismaticJointRef& j, double lowerNumber, double upperNumber) {
  script::RequireFloatArguments("b2PrismaticJoint:SetLimits", {lowerNumber, upperNumber});
  // The limits are compared as the floats Box2D gets: a lower limit of 1.00000001 and an upper
  // limit of 1 both become 1.0f and pass as equal.
  const float lower = static_cast<float>(lowerNumber), upper = static_cast<float>(upperNumber);
  // Box2D stops the program on limits the wrong way round.
  if (lower > upper)
    throw std::invalid_argument("b2PrismaticJoint:SetLimits: the lower limit " + std::to_string(lower) +
                                " is above the upper limit " + std::to_string(upper));
  // Only a live joint gets the limits; a gone one leaves a Warning row, and only after the checks
  // above have passed.
  if (auto* p = Live(j, "SetLimits")) p->SetLimits(lower, upper);
}
// A boolean needs no number check, so only the joint's life is tested, as in the other on/off
// wrappers below.
void Prismatic_EnableLimit(Orrery::CPrismaticJointRef& j, bool on) {
  if (auto* p = Live(j, "EnableLimit")) p->EnableLimit(on);
}
void Prismatic_EnableMotor(Orrery::CPrismaticJointRef& j, bool on) {
  if (auto* p = Live(j, "EnableMotor")) p->EnableMotor(on);
}
// The force is checked as a finite float and then narrowed. The check's error names the method
// with its class, while the Warning row names the bare method.
void Prismatic_SetMaxMotorForce(Orrery::CPrismaticJointRef& j, double f) {
  script::RequireFloatArguments("b2PrismaticJoint:SetMaxMotorForce", {f});
  if (auto* p = Live(j, "SetMaxMotorForce")) p->SetMaxMotorForce(static_cast<float>(f));
}
// Works like the prismatic EnableMotor, on a revolute joint.
void Revolute_EnableMotor(Orrery::CRevoluteJointRef& j, bool on) {
  if (auto* r = Live(j, "EnableMotor")) r->EnableMotor(on);
}
// The torque gets the same finite-float check as the prismatic force before a live joint receives
// it.
void Revolute_SetMaxMotorTorque(Orrery::CRevoluteJointRef& j, double t) {
  script::RequireFloatArguments("b2RevoluteJoint:SetMaxMotorTorque", {t});
  if (auto* r = Live(j, "SetMaxMotorTorque")) r->SetMaxMotorTorque(static_cast<float>(t));
}

// The first parameter is taken only to match the script form DestroyJoint(object, joint) and is
// never read.
void DestroyJoint(CPhysicsObject*, CJointRef* joint) {
  const std::shared_ptr<CPhysicsWorld>& world = CPhysicsWorld::Current();
  // The checks run in this order so that joint->Get() runs only on a non-null joint and Owns only
  // with a world. A nil joint (as a failed ...Join returns), no world, or a joint of another world
  // each give a Warning and leave the joint as it is.
  if (!joint || !world || !world->Owns(joint->Get())) {
    CGameLog::Instance().Warning("DestroyJoint: the joint is not in the current physics world");
    return;
  }
  world->DestroyJoint(joint->Get());  // the handle is deleted: later uses are script errors
}

// All four coordinates are checked before the world is looked up, so a NaN end is a script error
// even when there is no world. The pixel numbers go to the world as floats.
void CreateEdge(double x1, double y1, double x2, double y2) {
  script::RequireFloatArguments("CreateEdge", {x1, y1, x2, y2});
  const std::shared_ptr<CPhysicsWorld>& world = CPhysicsWorld::Current();
  // Having no world is a Warning, not an error: the script goes on and no edge is made.
  if (!world) {
    CGameLog::Instance().Warning("CreateEdge: there is no physics world");
    return;
  }
  world->CreateEdge(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

// This is the scale that CPhysicsObject divides by for every pixel-to-world conversion, and that
// Update multiplies by on the way back.
float GetWorldScale() { return CPhysicsWorld::Scale(); }
// Positions are divided by the scale: it must be a positive number.
void SetWorldScale(double scale) {
  // The number is checked for being finite first and for its sign after, so NaN is already refused
  // when the test below runs.
  script::RequireFloatArguments("SetWorldScale", {scale});
  const float s = static_cast<float>(scale);
  // The test is made on the float with !(s > 0), so 0, -2 and any scale that rounds to 0.0f fail.
  // SetWorldScale(-2) throws "SetWorldScale: -2.000000 is no scale; it must be above 0".
  if (!(s > 0.0f))
    throw std::invalid_argument("SetWorldScale: " + std::to_string(s) + " is no scale; it must be above 0");
  // CPhysicsObject reads the scale at each conversion, so positions follow the new scale from the
  // next frame on. Shapes made earlier keep the world size worked out with the old scale.
  CPhysicsWorld::SetScale(s);
}

// Positions in pixels are divided by the world scale on their way into the
// world (world units = pixels at scale 1); other quantities pass unchanged. The
// numbers of the "Finite" methods are checked: NaN or an infinity is an error.
const script::SDoc kPhysicsDocs[] = {
    {"b2Vec2", "A 2D vector of the physics (x, y in world units)."},
    {"b2Vec2(x, y)", "The vector (x, y)."},
    {"b2Vec2.x", "Its x."},
    {"b2Vec2.y", "Its y."},
    {"b2Vec2:Set(x, y)", "Sets both components."},
    {"b2Joint", "A joint between two bodies (from a `...Join` method); `DestroyJoint` removes it."},
    {"b2Body", "A physics body as scripts hold it (from `GetBody`): it can only be held and handed back."},
    {"b2PrismaticJoint", "A joint that lets the second body slide along the line between the two objects."},
    {"b2PrismaticJoint:SetLimits(lower, upper)", "The slide's limits in world units; lower above upper is an error."},
    {"b2PrismaticJoint:EnableLimit(on)", "Turns the limits on or off."},
    {"b2PrismaticJoint:EnableMotor(on)", "Turns the joint's motor on or off."},
    {"b2PrismaticJoint:SetMaxMotorForce(force)", "The motor's greatest force."},
    {"b2DistanceJoint", "A joint that keeps the two bodies' centres at their distance when joined."},
    {"b2WeldJoint", "A joint that holds the two bodies together."},
    {"b2RevoluteJoint", "A joint that lets the second body turn about the first body's centre."},
    {"b2RevoluteJoint:EnableMotor(on)", "Turns the joint's motor on or off."},
    {"b2RevoluteJoint:SetMaxMotorTorque(torque)", "The motor's greatest torque."},
    {"CPhysicsObject",
     "A game object's rigid body (from `GetPhysicsObject`): inactive and following the object until "
     "`SetActive(true)`; then the world moves the object."},
    {"CPhysicsObject:SetIgnore(ignore)", "true: the object no longer follows the body; the body follows the object."},
    {"CPhysicsObject:SetActive(active)",
     "true: the body takes part in the world and moves its object (a new body is "
     "inactive)."},
    {"CPhysicsObject:SetAwake(awake)", "Wakes the body, or puts it to sleep (stopping it)."},
    {"CPhysicsObject:SetSensor(sensor)", "true: its last fixture detects contacts without colliding."},
    {"CPhysicsObject:IsActive()", "True when the body takes part in the world."},
    {"CPhysicsObject:IsSensor()", "True when its last fixture is a sensor."},
    {"CPhysicsObject:IsTouching()", "True when the body touches another."},
    {"CPhysicsObject:GetContactObject()",
     "The game object it touches; the object itself when it touches none (or "
     "only an edge)."},
    {"CPhysicsObject:SetSleepingAllowed(allowed)", "false: the body never goes to sleep."},
    {"CPhysicsObject:SetFriction(friction)", "Its last fixture's friction (0.2 when made)."},
    {"CPhysicsObject:SetRestitution(restitution)", "Its last fixture's bounciness (0 none, 1 full)."},
    {"CPhysicsObject:SetDensity(density)",
     "Its last fixture's density (1 when made); the mass follows. Below 0, or a mass that would be infinite: "
     "Warning row, nothing changes."},
    {"CPhysicsObject:ApplyLinearImpulse(ix, iy, px, py)", "An impulse (ix, iy) at the point (px, py) pixels."},
    {"CPhysicsObject:ApplyForce(fx, fy, px, py)", "A force (fx, fy) at the point (px, py) pixels, for this step."},
    {"CPhysicsObject:SetVelocity(vx, vy)", "Its velocity in world units per second."},
    {"CPhysicsObject:SetAngularVelocity(speed)", "Its turning speed in radians per second."},
    {"CPhysicsObject:SetType(type)",
     "0 static, 1 kinematic, 2 dynamic (`SetAsBox` and `SetAsCircle` make it 2); 2 for shapes whose mass cannot be "
     "worked out (see `SetHotSpot`): Warning row, nothing changes."},
    {"CPhysicsObject:SetX(x)", "Moves the body to x pixels, keeping y and its angle."},
    {"CPhysicsObject:SetY(y)", "Moves the body to y pixels, keeping x and its angle."},
    {"CPhysicsObject:SetXY(x, y)", "Moves the body to (x, y) pixels, keeping its angle."},
    {"CPhysicsObject:SetAngle(angle)", "Turns the body to `angle` radians, keeping its position."},
    {"CPhysicsObject:GetAngle()", "The body's angle in radians."},
    {"CPhysicsObject:SetTransform(x, y, angle)", "Moves the body to (x, y) pixels and `angle` radians."},
    {"CPhysicsObject:SetHotSpot(hx, hy)",
     "Moves its box so that the body's origin is the picture point (hx, hy) pixels; a box that would be turned "
     "inside out (a negative scale) or, on a dynamic body, lie so far away that its mass cannot be worked out: "
     "Warning row, nothing changes."},
    {"CPhysicsObject:ResetMassData()",
     "Works the body's mass out again from its fixtures (one that cannot be worked out: Warning row)."},
    {"CPhysicsObject:BindWithCentre()", "Holds the body at the point where it is now with a mouse joint."},
    {"CPhysicsObject:RevoluteJoin(object)",
     "A `b2RevoluteJoint` with the other object's body about this body's "
     "centre; nil (Warning row) when it has no body or is this object."},
    {"CPhysicsObject:WeldJoin(object)",
     "A `b2WeldJoint` with the other object's body; nil (Warning row) when it has no body or is this object."},
    {"CPhysicsObject:DistanceJoin(object)",
     "A `b2DistanceJoint` with the other object's body; nil (Warning row) when it has none or is this object."},
    {"CPhysicsObject:PrismaticJoin(object)",
     "A `b2PrismaticJoint` along the line to the other object; nil (Warning row) when it "
     "has no body, is this object or stands at the same point."},
    {"CPhysicsObject:DragBody()", "Starts dragging the body after the mouse (until `DropBody`)."},
    {"CPhysicsObject:DropBody()", "Ends the drag."},
    {"CPhysicsObject:SetDragForce(force)", "The drag's greatest force (while dragging)."},
    {"CPhysicsObject:GetBody()", "Its body (`b2Body`); nil without one."},
    {"CPhysicsObject:SetFilterGroup(group)",
     "Its last fixture's collision group (-32768..32767): bodies of the same "
     "positive group always collide, of the same negative group never."},
    {"CPhysicsObject:SetFilterParam(category, mask)",
     "Its last fixture's collision category bits and the mask of "
     "categories it collides with (16 bits each)."},
    {"DestroyJoint(object, joint)",
     "Removes the joint from the current world (`object` is not used); a joint not in "
     "it: Warning row. The joint object is then gone."},
    {"GetWorldScale()", "Screen pixels per world unit (1 when a level starts)."},
    {"SetWorldScale(scale)",
     "Screen pixels per world unit, above 0 (bodies made before keep their size). A body moves at most "
     "2 units a step, so at scale 1, a level's own, nothing goes faster than 2 pixels a frame (120 a "
     "second at 60 frames) and a fall under the level's gravity of 300 stops gaining speed after 0.4 s; "
     "scale 30 with `SetGravity(0, 10)` falls at 300 pixels per second squared up to 60 pixels a frame."},
    {"CreateEdge(x1, y1, x2, y2)",
     "A fixed edge from (x1, y1) to (x2, y2) pixels in the current world that bodies "
     "collide with (none: Warning row)."},
};

}  // namespace

// Registers the vector, body and joint classes, CPhysicsObject and the four globals into the
// global table of L in one module call, then attaches the doc rows. The Finite calls inside it set
// the names that the number errors show.
void RegisterPhysicsBindings(lua_State* L) {
  // The joint classes name CJointRef as their base, so DestroyJoint's CJointRef parameter takes
  // any of them. Methods bound without Finite take booleans, ints or nothing. SetFilterParam cuts
  // its ints to 16 bits, so a category of 65537 becomes 1, and SetType refuses values outside
  // 0..2.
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
  // Runs after the module is built; kPhysicsDocs has static storage, so its rows outlive this
  // call.
  script::Describe(kPhysicsDocs);
}
