// Script classes of the screens: "ScreenEntity", "ButtonListener",
// "ListboxListener", "CScreenEx" with "CreateScreen", and the controller
// "ScreentController". All luabind code of the screens lives here.

#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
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

// A script that defines no global ScreenDidFinish gets no call and no error; when it does, the
// screen is passed as its only argument.
void CallScriptScreenDidFinish(CScreenEx* screen) {
  CScriptHost& host = CScriptHost::Instance();
  if (host.GlobalDefined("ScreenDidFinish", false)) host.CallFunction("ScreenDidFinish", screen);
}

}  // namespace Orrery

namespace {

// These wrappers turn member calls into free functions taking the entity first, which luabind
// binds as methods, so a script's screen:Hide() reaches the C++ method; GetName hands the script
// its own copy of the name as a string.
void Screen_ScreenDestroy(CScreenEntity& s) { s.ScreenDestroy(); }
void Screen_Hide(CScreenEntity& s) { s.Hide(); }
std::string Screen_GetName(const CScreenEntity& s) { return s.GetName(); }
void Screen_ButtonPress(CScreenEntity& s, const std::string& name) { s.ButtonPress(name); }

// Hands out the address of the screen's own timer, so delayed calls a script adds go to the timer
// the screen runs and pauses with it.
Orrery::Timer* ScreenEx_GetTimer(CScreenEx& s) { return &s.GetTimer(); }

// An entity made by a script constructor and owned by the script is handed
// over to the engine: the entity list taking it ends the script's ownership,
// whichever script value of it was passed. One the engine already owns is refused.
void ScreenEx_AttachElement(CScreenEx& screen, const object& value) {
  // A value that does not convert to an entity pointer gives an empty optional; that case and a
  // conversion that yields null both end at the same error below, before the screen is touched.
  boost::optional<SOLVFramework::CEntity*> cast = object_cast_nothrow<SOLVFramework::CEntity*>(value);
  SOLVFramework::CEntity* entity = cast ? *cast : nullptr;
  if (!entity) throw std::runtime_error("AttachElement: the argument is not an entity");
  // The hand-over from script to engine ownership happens inside AttachElement; this wrapper only
  // checks the argument and converts it.
  screen.AttachElement(entity);
}

// Each call makes a new, separate screen with an empty name; nothing here makes it current, so a
// script follows it with GM:SetCurrentScreen.
CScreenEx* CreateScreen() { return new CScreenEx(std::string()); }

// A script's nil arrives as a null pointer, which leaves no screen current, as the controller docs
// below say.
void Controller_SetCurrentScreen(CScreenController& c, CScreenEx* screen) { c.SetCurrentScreen(screen); }
CScreenEx* Controller_GetCurrentScreen(const CScreenController& c) { return c.GetCurrentScreen(); }

// Each key is either a bound class name or "Class:Method(args)"; the names in parentheses are the
// argument names that argument errors show beside the registrations, so a key and its argument
// count should match what RegisterScreens binds.
const script::SDoc kScreenDocs[] = {
    {"ButtonListener", "What hears a button's presses and the mouse entering and leaving it: a screen."},
    {"ListboxListener",
     "What hears a list box's clicks: a screen; only a scripted screen passes them on (`OnListboxClicked`)."},
    {"ScreenEntity",
     "The base of screens: a control that comes and goes by fading its opacity (1 per second at the "
     "default speed) and can destroy itself at the end of a fade-out. Its update is the fade alone: it "
     "takes no clicks and runs no action or key of its own (`SetAction`, `SetKeyEquivalent` do nothing "
     "on it). `Stop` and `Go` on a screen pause and resume the updates of everything on it but stop and "
     "restart only its movies and sounds: its controls keep a press or hover (see Screens)."},
    {"ScreenEntity:ScreenDestroy()",
     "Fades the screen out, pausing its children and ending the presses of every control on it, and "
     "destroys it (and them) at the end of the fade."},
    {"ScreenEntity:ScreenHide()",
     "Fades the screen out, pausing its children and ending the presses of every control on it (no "
     "release, no action later); at the end it is hidden and paused."},
    {"ScreenEntity:ScreenShow()", "Shows the screen and its children again and fades it in from its opacity."},
    {"ScreenEntity:Hide()", "Hides the screen and its children at once (no fade)."},
    {"ScreenEntity:GetName()", "Its name."},
    {"ScreenEntity:ButtonPress(name)",
     "Acts as if its button of that name were pressed (a plain screen does "
     "nothing)."},
    {"ScreenEntity:GetFadeSpeedMultiplier()", "Its fade speed: opacity change per second (1 unless set)."},
    {"ScreenEntity:SetFadeSpeedMultiplier(speed)",
     "Sets the fade speed: a fade takes 1 / speed seconds; 0 never ends."},
    {"ScreenEntity:IsDestroy()", "True once `ScreenDestroy` was called (a later fade-out destroys it)."},
    {"CScreenEx",
     "A screen that scripts make and fill: it listens to its buttons and list boxes, runs its own timer "
     "while it runs, and tells `ScreenDidFinish` once that it has finished."},
    {"CScreenEx:GetTimer()", "Its `Timer`: delayed calls that run while the screen runs (paused with it)."},
    {"CScreenEx:CreateAnimation(file)",
     "An `AnimEntity` on the screen showing the whole picture file (hot spot in its "
     "middle)."},
    {"CScreenEx:CreateAnimationByRef(name)",
     "An `AnimEntity` on the screen with its own copy of the Animation declared "
     "in the resource script under the name (none: it shows nothing)."},
    {"CScreenEx:Finish()", "Tells the global `ScreenDidFinish(screen)` that the screen has finished (once only)."},
    {"CScreenEx:AttachElement(entity)",
     "Puts an entity made by a script constructor (`Sprite()`, `AnimEntity()`, "
     "`CTextEntity(name)`) into the engine under the screen; one already in the "
     "engine is refused with a Warning row."},
    {"CreateScreen()",
     "Makes an empty screen in the engine; make it current with `GM:SetCurrentScreen`. It takes no "
     "clicks itself: put buttons, texts and fields on it."},
};

// ButtonListener and ListboxListener are registered in this same block ahead of CScreenEx, which
// lists them as bases together with ScreenEntity; GUIControl, the base of ScreenEntity, is not
// registered here.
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
  // The descriptions are handed to script::Describe only after the classes they describe have been
  // registered.
  script::Describe(kScreenDocs);
}

// The keys use the controller's registered name exactly as it is bound below, so its entries line
// up with RegisterScreenController.
const script::SDoc kControllerDocs[] = {
    {"ScreentController",
     "The stack of screens (the game manager `GM` is one): the current screen has the input "
     "focus; when it is deleted the one below becomes current."},
    {"ScreentController:SetCurrentScreen(screen)",
     "Makes the screen current (pushed on the stack, given the focus); "
     "nil leaves none current."},
    {"ScreentController:GetCurrentScreen()", "The current screen; nil for none."},
};

// The controller exposes only two calls: SetCurrentScreen, which pushes a screen and gives it the
// focus, and GetCurrentScreen; both go through the wrappers above.
void RegisterScreenController(lua_State* L) {
  module(L)[class_<CScreenController>("ScreentController")
                .def("SetCurrentScreen", &Controller_SetCurrentScreen)
                .def("GetCurrentScreen", &Controller_GetCurrentScreen)];
  script::Describe(kControllerDocs);
}

}  // namespace

// The one entry point for the screens layer: it registers the screen classes and CreateScreen
// first, then the controller class, and describes each group right after binding it.
void RegisterScreenBindings(lua_State* L) {
  RegisterScreens(L);
  RegisterScreenController(L);
}
