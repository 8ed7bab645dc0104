// Script classes of the screens: "ScreenEntity", "ButtonListener",
// "ListboxListener", "CScreenEx" with "CreateScreen", and the controller
// "ScreentController". All luabind code of the screens lives here.

#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Engine/AnimExEntity.h"
#include "screens/ScreenController.h"
#include "screens/ScreenEx.h"
#include "screens/bindings/ScreenBindings.h"

using namespace luabind;
using Orrery::CScreenController;
using Orrery::CScreenEntity;
using Orrery::CScreenEx;

namespace Orrery {

void CallScriptScreenDidFinish(CScreenEx* screen) {
  CScriptHost& host = CScriptHost::Instance();
  lua_State* L = host.GetState();
  lua_getglobal(L, "ScreenDidFinish");
  const bool defined = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (defined) host.CallFunction("ScreenDidFinish", screen);
}

}  // namespace Orrery

namespace {

void Screen_ScreenDestroy(CScreenEntity& s) { s.ScreenDestroy(); }
void Screen_Hide(CScreenEntity& s) { s.Hide(); }
std::string Screen_GetName(const CScreenEntity& s) { return s.GetName(); }
void Screen_ButtonPress(CScreenEntity& s, const std::string& name) { s.ButtonPress(name); }

Orrery::Timer* ScreenEx_GetTimer(CScreenEx& s) { return &s.GetTimer(); }

// An entity made by a script constructor and owned by its script value is handed
// over to the engine (the script value stops owning it); one the engine already
// owns is refused.
void ScreenEx_AttachElement(CScreenEx& screen, const object& value) {
  boost::optional<SOLVFramework::CEntity*> cast = object_cast_nothrow<SOLVFramework::CEntity*>(value);
  SOLVFramework::CEntity* entity = cast ? *cast : nullptr;
  if (!entity) throw std::runtime_error("AttachElement: the argument is not an entity");
  if (!screen.AttachElement(entity)) return;
  lua_State* L = value.interpreter();
  value.push(L);
  if (auto* rep = luabind::detail::get_instance(L, -1)) {
    try {
      rep->release();
    } catch (const std::exception&) {
      // A checked reference: the engine owned it already.
    }
  }
  lua_pop(L, 1);
}

CScreenEx* CreateScreen() { return new CScreenEx(std::string()); }

void Controller_SetCurrentScreen(CScreenController& c, CScreenEx* screen) { c.SetCurrentScreen(screen); }
CScreenEx* Controller_GetCurrentScreen(const CScreenController& c) { return c.GetCurrentScreen(); }

void RegisterScreens(lua_State* L) {
  module(L)[
      class_<SOLVFramework::CButtonListener>("ButtonListener"),
      class_<SOLVFramework::CListboxListener>("ListboxListener"),
      class_<CScreenEntity, bases<Orrery::CGUIControl>>("ScreenEntity")
          .def("ScreenDestroy", &Screen_ScreenDestroy)
          .def("ScreenHide", &CScreenEntity::ScreenHide)
          .def("ScreenShow", &CScreenEntity::ScreenShow)
          .def("Hide", &Screen_Hide)
          .def("GetName", &Screen_GetName)
          .def("ButtonPress", &Screen_ButtonPress)
          .def("GetFadeSpeedMultiplier", &CScreenEntity::GetFadeSpeedMultiplier)
          .def("SetFadeSpeedMultiplier", &CScreenEntity::SetFadeSpeedMultiplier)
          .def("IsDestroy", &CScreenEntity::IsDestroy),
      class_<CScreenEx, bases<CScreenEntity, SOLVFramework::CButtonListener, SOLVFramework::CListboxListener>>(
          "CScreenEx")
          .def("GetTimer", &ScreenEx_GetTimer)
          .def("CreateAnimation", &CScreenEx::CreateAnimation)
          .def("CreateAnimationByRef", &CScreenEx::CreateAnimationByRef)
          .def("Finish", &CScreenEx::Finish)
          .def("AttachElement", &ScreenEx_AttachElement),
      def("CreateScreen", &CreateScreen)];
}

void RegisterScreenController(lua_State* L) {
  module(L)[class_<CScreenController>("ScreentController")
                .def("SetCurrentScreen", &Controller_SetCurrentScreen)
                .def("GetCurrentScreen", &Controller_GetCurrentScreen)];
}

}  // namespace

void RegisterScreenBindings(lua_State* L) {
  RegisterScreens(L);
  RegisterScreenController(L);
}
