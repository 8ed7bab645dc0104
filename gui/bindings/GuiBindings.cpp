// Script classes of the controls: "RefCounter", "GUIControl" and the controls
// built on it, with their factory functions. All luabind code of the controls
// lives here (one translation unit keeps the build light).

#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptRegistry.h"

#include "gui/GUIControl.h"

using namespace luabind;
using Orrery::CGUIControl;

namespace {

lua_State* State() { return CScriptHost::Instance().GetState(); }

// ---------------------------------------------------------------------------
// Control base

void Control_SetAction(CGUIControl& c, const std::string& name) { c.SetAction(name); }
void Control_SetActionObject(CGUIControl& c, const std::string& name, const object& o) { c.SetAction(name, o); }
void Control_SetAttributeNumber(CGUIControl& c, const std::string& name, float v) { c.SetAttribute(name, v); }
void Control_SetAttributeText(CGUIControl& c, const std::string& name, const std::string& v) {
  c.SetAttribute(name, v);
}
void Control_SetActionSound(CGUIControl& c, const std::string& name) { c.SetActionSound(name); }
bool Control_TestPoint(CGUIControl& c, float x, float y) { return c.TestPoint(x, y); }

void RegisterControlBase() {
  module(State())[
      class_<Orrery::CRefCounter>("RefCounter"),
      class_<CGUIControl, bases<SOLVFramework::CEntity, Orrery::CRefCounter>>("GUIControl")
          .def("SetRect", &CGUIControl::SetRect)
          .def("GetTag", &CGUIControl::GetTag)
          .def("SetTag", &CGUIControl::SetTag)
          .def("SetAction", &Control_SetAction)
          .def("SetAction", &Control_SetActionObject)
          .def("IsEnabled", &CGUIControl::IsEnabled)
          .def("SetEnabled", &CGUIControl::SetEnabled)
          .def("SetActionSound", &Control_SetActionSound)
          .def("SetAttribute", &Control_SetAttributeNumber)
          .def("SetAttribute", &Control_SetAttributeText)
          .def("GetKeyEquivalent", &CGUIControl::GetKeyEquivalent)
          .def("SetKeyEquivalent", &CGUIControl::SetKeyEquivalent)
          .def("TestPoint", &Control_TestPoint)];
}

bool sControlBase = QueueFileRegistration(&RegisterControlBase, 12);

}  // namespace
