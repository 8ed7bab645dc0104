// Script classes of the entity engine: "Timer", "CRenderClipper", "CEntity",
// "CAutoRegisterEntity", "SOLVAnimationEffector", "AnimationEffector",
// "AutoRegAnimationEffector", the geometry records "Vector" and "Rect" and their
// global functions. All luabind code of the
// entity engine lives here (one translation unit keeps the build light).

#include <cmath>
#include <stdexcept>
#include <string>

#include <luabind/operator.hpp>
#include <luabind/return_reference_to_policy.hpp>
#include "framework/bindings/FrameworkBindings.h"
#include "script/CheckedPointer.h"
#include "script/FastMethods.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Core/Timer/Timer.h"
#include "Orrery/Engine/AnimationEffectorEx.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/Console.h"
#include "Orrery/Engine/Geometry2D.h"
#include "Orrery/Engine/MouseHolder.h"
#include "Orrery/Engine/RenderClipper.h"
#include "Orrery/Engine/ScriptUtilities.h"
#include "Orrery/Engine/SystemExtras.h"
#include "framework/AnimationEffector.h"
#include "framework/Engine.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/resources/luxScriptResources.h"

using namespace luabind;
using Orrery::CAnimationEffectorEx;
using Orrery::CAutoRegisterAnimationEffector;
using Orrery::CAutoRegisterEntity;
using SOLVFramework::CAnimationEffector;
using SOLVFramework::CEntity;

namespace {

// ---------------------------------------------------------------------------
// Timer

void RegisterTimer(lua_State* L) { module(L)[class_<Orrery::Timer>("Timer").def("Clear", &Orrery::Timer::Clear)]; }

// ---------------------------------------------------------------------------
// Render clipper

luxRect Clipper_GetClippingRect(const Orrery::CRenderClipper& c) { return c.GetClippingRect(); }

void RegisterRenderClipper(lua_State* L) {
  using Orrery::CRenderClipper;
  module(L)[class_<CRenderClipper>("CRenderClipper")
                .def("SetClippingRect", &CRenderClipper::SetClippingRect)
                .def("GetClippingRect", &Clipper_GetClippingRect)
                .def("ResetClippingRect", &CRenderClipper::ResetClippingRect)
                .def("AssignClippingRect", &CRenderClipper::AssignClippingRect)
                .def("SetVisibleRect", &CRenderClipper::SetVisibleRect)];
}

// ---------------------------------------------------------------------------
// Entities

// Attaching under itself or a descendant would make every walk up the tree
// endless: the script gets an error and the tree stays as it was.
void Entity_AttachTo(CEntity& self, CEntity* parent) {
  if (!self.AttachTo(parent))
    throw std::runtime_error("AttachTo: an entity cannot be attached to itself or to one of its descendants");
}

void Entity_Hide(CEntity& e) { e.Hide(); }
void Entity_Show(CEntity& e) { e.Show(); }
void Entity_Stop(CEntity& e) { e.Stop(); }
void Entity_Go(CEntity& e) { e.Go(); }
void Entity_SetDebugString(CEntity& e, const std::string& text) { e.SetDebugString(text); }
std::string Entity_GetDebugString(const CEntity& e) { return e.GetDebugString(); }
std::string Entity_GetName(const CEntity& e) { return e.GetName(); }
luxVector Entity_GetPos(const CEntity& e) { return e.GetPos(); }
luxVector AutoRegister_GetPosition(const CAutoRegisterEntity& e) { return e.GetPosition(); }

CAutoRegisterEntity* CreateAutoRegisterEntity() { return new CAutoRegisterEntity(); }

// Focus and diagnostics on the engine's entity list; nil is ignored.
void SetFocusTo(CEntity* e) {
  if (CEntityManager* list = CEntityManager::Get()) list->PushFocus(e);
}
void ReleaseFocus(CEntity* e) {
  if (CEntityManager* list = CEntityManager::Get()) list->PopFocus(e);
}
void PrintEntityHierarchy() {
  if (CEntityManager* list = CEntityManager::Get()) list->PrintHierarchy();
}

void RegisterEntities(lua_State* L) {
  module(L)[
      class_<CEntity>("CEntity")
          .def("SetX", &CEntity::SetX)
          .def("SetY", &CEntity::SetY)
          .def("SetXY", &CEntity::SetXY)
          .def("SetScrXY", &CEntity::SetScrXY)
          .def("SetScrX", &CEntity::SetScrX)
          .def("SetScrY", &CEntity::SetScrY)
          .def("SetScale", &CEntity::SetScale)
          .def("GetScale", &CEntity::GetScale)
          .def("GetScaleX", &CEntity::GetScaleX)
          .def("GetScaleY", &CEntity::GetScaleY)
          .def("SetScaleX", &CEntity::SetScaleX)
          .def("SetScaleY", &CEntity::SetScaleY)
          .def("SetDebugString", &Entity_SetDebugString)
          .def("GetDebugString", &Entity_GetDebugString)
          .def("GetScrScaleX", &CEntity::GetScrScaleX)
          .def("GetScrScaleY", &CEntity::GetScrScaleY)
          .def("SetScrScaleX", &CEntity::SetScrScaleX)
          .def("SetScrScaleY", &CEntity::SetScrScaleY)
          .def("GetX", &CEntity::GetX)
          .def("GetY", &CEntity::GetY)
          .def("GetScrX", &CEntity::GetScrX)
          .def("GetScrY", &CEntity::GetScrY)
          .def("GetPos", &Entity_GetPos)
          .def("SetAngle", &CEntity::SetAngle)
          .def("SetScrAngle", &CEntity::SetScrAngle)
          .def("GetAngle", &CEntity::GetAngle)
          .def("GetScrAngle", &CEntity::GetScrAngle)
          .def("IsVisible", &CEntity::IsVisible)
          .def("SetVisible", &CEntity::SetVisible)
          .def("SetActive", &CEntity::SetActive)
          .def("Show", &Entity_Show)
          .def("Hide", &Entity_Hide)
          .def("IsHidden", &CEntity::IsHidden)
          .def("SetOpacity", &CEntity::SetOpacity)
          .def("GetOpacity", &CEntity::GetOpacity)
          .def("GetScrOpacity", &CEntity::GetScrOpacity)
          .def("GetZ", &CEntity::GetZ)
          .def("SetZ", &CEntity::SetZ)
          .def("GetScrZ", &CEntity::GetScrZ)
          .def("SetScrZ", &CEntity::SetScrZ)
          .def("AttachTo", &Entity_AttachTo)
          .def("Detach", &CEntity::Detach)
          .def("HasChilds", &CEntity::HasChilds)
          .def("Go", &Entity_Go)
          .def("Stop", &Entity_Stop)
          .def("IsPaused", &CEntity::IsPaused)
          .def("IsActive", &CEntity::IsActive)
          .def("SetLayer", &CEntity::SetLayer)
          .def("GetLayer", &CEntity::GetLayer)
          .def("SetName", &CEntity::SetName)
          .def("GetName", &Entity_GetName)
          .def("Destroy", &CEntity::Destroy)
          .def("DestroyChildren", &CEntity::DestroyChildren)
          .def("DestroyEffectors", &CEntity::DestroyEffectors)
          .def("GetParent", &CEntity::GetParent),
      class_<CAutoRegisterEntity, bases<CEntity>>("CAutoRegisterEntity")
          .def("GetPosition", &AutoRegister_GetPosition),
      def("CreateAutoRegisterEntity", &CreateAutoRegisterEntity),
      def("SetFocusTo", &SetFocusTo),
      def("ReleaseFocus", &ReleaseFocus),
      def("PrintEntityHierarchy", &PrintEntityHierarchy)];
  // The methods scripts call on many entities every frame (see script/FastMethods.h).
  script::UseFastMethods<CEntity>(
      {FAST_METHOD(CEntity, SetX),       FAST_METHOD(CEntity, SetY),       FAST_METHOD(CEntity, SetXY),
       FAST_METHOD(CEntity, GetX),       FAST_METHOD(CEntity, GetY),       FAST_METHOD(CEntity, GetScrX),
       FAST_METHOD(CEntity, GetScrY),    FAST_METHOD(CEntity, SetZ),       FAST_METHOD(CEntity, GetZ),
       FAST_METHOD(CEntity, SetAngle),   FAST_METHOD(CEntity, GetAngle),   FAST_METHOD(CEntity, GetScrAngle),
       FAST_METHOD(CEntity, SetOpacity), FAST_METHOD(CEntity, GetOpacity), FAST_METHOD(CEntity, GetScrOpacity),
       FAST_METHOD(CEntity, SetScale),   FAST_METHOD(CEntity, SetScaleX),  FAST_METHOD(CEntity, SetScaleY),
       FAST_METHOD(CEntity, GetScale),   FAST_METHOD(CEntity, GetScaleX),  FAST_METHOD(CEntity, GetScaleY),
       FAST_METHOD(CEntity, IsVisible)});
}

// ---------------------------------------------------------------------------
// Key-frame effectors

// Track numbers come from scripts as numbers: anything but 1..7 is ignored.
int TrackNumber(double track) {
  if (!(track >= 1.0 && track <= 7.0)) return 0;
  return static_cast<int>(track);
}

void Effector_SetKey(CAnimationEffectorEx& e, double track, float time, float value) {
  if (int t = TrackNumber(track)) e.SetKey(t, time, value);
}
bool Effector_IsSmoothMode(const CAnimationEffectorEx& e, double track) {
  int t = TrackNumber(track);
  return t ? e.IsSmoothMode(t) : false;
}
void Effector_SetSmoothMode(CAnimationEffectorEx& e, double track, bool smooth) {
  if (int t = TrackNumber(track)) e.SetSmoothMode(t, smooth);
}
void Effector_SetMode(CAnimationEffectorEx& e, int mode) { e.SetMode(mode); }
void Effector_SetKeysMode(CAnimationEffectorEx& e, int mode) { e.SetKeysMode(mode); }

void AutoReg_AttachToEntity(CAutoRegisterAnimationEffector& e, CEntity* target) { Entity_AttachTo(e, target); }
void AutoReg_AttachToName(CAutoRegisterAnimationEffector& e, const std::string& name) { e.AttachTo(name); }
void AutoReg_Detach(CAutoRegisterAnimationEffector& e) { e.Detach(); }

CAutoRegisterAnimationEffector* CreateAnimationEffector() { return new CAutoRegisterAnimationEffector(); }

void RegisterAnimationEffectors(lua_State* L) {
  module(L)[
      class_<CAnimationEffector, bases<CEntity>>("SOLVAnimationEffector")
          .def("SetAnimationTime", &CAnimationEffector::SetAnimationTime),
      class_<CAnimationEffectorEx, bases<CAnimationEffector>>("AnimationEffector")
          .def(constructor<>())
          .def("AttachTo", &Entity_AttachTo)
          .def("SetMode", &Effector_SetMode)
          .def("SetKey", &Effector_SetKey)
          .def("Play", &CAnimationEffectorEx::Play)
          .def("Resume", &CAnimationEffectorEx::Resume)
          .def("Stop", &Entity_Stop)
          .def("Go", &Entity_Go)
          .def("IsPaused", &CEntity::IsPaused)
          .def("Destroy", &CEntity::Destroy)
          .def("SetLifeTime", &CAnimationEffectorEx::SetLifeTime)
          .def("GetAnimationTime", &CAnimationEffectorEx::GetAnimationTime)
          .def("SetAnimationTime", &CAnimationEffectorEx::SetAnimationTime)
          .def("PlayAt", &CAnimationEffectorEx::PlayAt)
          .def("SetToStart", &CAnimationEffectorEx::SetToStart)
          .def("SetToFinish", &CAnimationEffectorEx::SetToFinish)
          .def("EraseAllKeys", &CAnimationEffectorEx::EraseAllKeys)
          .def("SetCurrentTime", &CAnimationEffectorEx::SetCurrentTime)
          .def("IsSmoothMode", &Effector_IsSmoothMode)
          .def("SetSmoothMode", &Effector_SetSmoothMode)
          .def("IsDestroysOnEnd", &CAnimationEffectorEx::IsDestroysOnEnd)
          .def("SetDestroysOnEnd", &CAnimationEffectorEx::SetDestroysOnEnd)
          .def("SetKeysMode", &Effector_SetKeysMode)];
}

void RegisterAutoRegAnimationEffector(lua_State* L) {
  // The holder is a checked, non-owning reference: an effector built by a script
  // belongs to the entity list alone, and Lua's collector never deletes it.
  module(L)[
      class_<CAutoRegisterAnimationEffector, bases<CAnimationEffectorEx>,
             Orrery::ScriptRef<CAutoRegisterAnimationEffector>>("AutoRegAnimationEffector")
          .def(constructor<>())
          .def("AttachTo", &AutoReg_AttachToEntity)
          .def("AttachTo", &AutoReg_AttachToName)
          .def("Detach", &AutoReg_Detach),
      def("CreateAnimationEffector", &CreateAnimationEffector)];
}

// ---------------------------------------------------------------------------
// Mouse holder

void RegisterMouseHolder(lua_State* L) {
  // luabind finds the holder's own class from its run-time type, so a holder
  // handed out as a plain entity is still seen as a "CMouseHolder".
  module(L)[class_<Orrery::CMouseHolder, bases<CEntity>>("CMouseHolder")];
}

// ---------------------------------------------------------------------------
// Developer console

using Orrery::CConsole;
void Console_LogText(CConsole& c, const std::string& text) { c.Log(text); }
void Console_LogNumber(CConsole& c, double number) { c.Log(number); }
void Console_BlockExecution(CConsole& c) { c.BlockExecution(); }
void Console_RegisterCommand(CConsole& c, const std::string& name) { c.RegisterCommand(name); }
bool Console_RunFile(CConsole& c, const std::string& path) { return c.RunFile(path); }
void Console_ClearHistory(CConsole& c) { c.ClearHistory(); }
bool Console_IsVisible(const CConsole& c) { return c.IsVisible(); }
void Console_SetHeight(CConsole& c, double height) {
  // Heights are pixel counts: negative and non-numbers are 0, huge ones capped.
  c.SetHeight(height > 0.0 ? (height < 1e6 ? static_cast<unsigned>(height) : 1000000u) : 0u);
}
float Console_ElapsedTime(const CConsole& c) { return c.ElapsedTime(); }

void RegisterConsole(lua_State* L) {
  module(L)[class_<CConsole>("Console")
                .def("Log", &Console_LogText)
                .def("Log", &Console_LogNumber)
                .def("BlockExecution", &Console_BlockExecution)
                .def("RegisterCommand", &Console_RegisterCommand)
                .def("RunFile", &Console_RunFile)
                .def("ClearHistory", &Console_ClearHistory)
                .def("IsVisible", &Console_IsVisible)
                .def("SetHeight", &Console_SetHeight)
                .def("ElapsedTime", &Console_ElapsedTime)];
}

// ---------------------------------------------------------------------------
// Keyboard and mouse-button state of the current frame

LUX* Platform() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}
bool Input_GetKeyState(int key) {
  LUX* lux = Platform();
  return lux && lux->Input_GetKeyState(key);
}
bool Input_KeyDown(int key) {
  LUX* lux = Platform();
  return lux && lux->Input_KeyDown(key);
}
int Input_GetKey() {
  LUX* lux = Platform();
  return lux ? lux->Input_GetKey() : 0;
}

luxVector GetMousePos() { return Orrery::GetMousePosVector(); }
float GetRandomFloat(float min, float max) {
  float value = 0.0f;
  if (LUX* lux = CreateLuxInterface(LUX_INTERFACE_VERSION)) {
    value = lux->GetRandomFloat(min, max);
    lux->ReleaseRef();
  }
  return value;
}

// The frame animation the resource script declares under the name; nil when
// it declares none.
luxAnimation* GetAnimation(const std::string& name) {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  luxScriptResources* resources = engine ? engine->GetResourceScriptManager() : nullptr;
  return resources ? resources->FindAnimation(name) : nullptr;
}

bool IsDebugMode() { return false; }
bool IsBuildForCustomerMode() { return true; }

void RegisterInputFunctions(lua_State* L) {
  module(L)[def("Input_GetKeyState", &Input_GetKeyState), def("Input_KeyDown", &Input_KeyDown),
            def("Input_GetKey", &Input_GetKey), def("GetMousePos", &GetMousePos),
            def("GetRandomFloat", &GetRandomFloat), def("GetAnimation", &GetAnimation),
            def("IsDebugMode", &IsDebugMode), def("IsBuildForCustomerMode", &IsBuildForCustomerMode)];
}

// ---------------------------------------------------------------------------
// Script utilities: splines, the sprite point test, tool lists

void Script_MakePositionKeysBySpline(CAnimationEffector& effector, const luxVector& start,
                                     const luxVector& startControl, const luxVector& end, const luxVector& endControl,
                                     int steps, float duration, float startTime) {
  if (!Orrery::MakePositionKeysBySpline(effector, start, startControl, end, endControl, steps, duration, startTime))
    throw std::invalid_argument("MakePositionKeysBySpline: the step count " + std::to_string(steps) + " is negative");
}

// "TestSpritePoint"(sprite, Vector): the same test with the point as a vector.
bool Script_TestSpritePointAt(const luxSprite& sprite, const luxVector& point) {
  return Orrery::TestSpritePoint(sprite, point.x, point.y);
}

Orrery::ToolInfoList* Script_ParseTools(const std::string& folder) { return &Orrery::ParseToolsDirectory(folder); }
Orrery::ToolInfoList* Script_ParseToolsNamed(const std::string& folder, const std::string& inventoryIcon,
                                             const std::string& windowIcon) {
  return &Orrery::ParseToolsDirectory(folder, inventoryIcon, windowIcon);
}

Orrery::SToolInfo ToolList_Get(const Orrery::ToolInfoList& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range("vector_tool_info:get index " + std::to_string(index) + " outside 0.." +
                            std::to_string(static_cast<long long>(list.size()) - 1));
  return list[static_cast<size_t>(index)];
}
int ToolList_Size(const Orrery::ToolInfoList& list) { return static_cast<int>(list.size()); }

void RegisterScriptUtilities(lua_State* L) {
  using Orrery::SToolInfo;
  module(L)[class_<SToolInfo>("ToolInfo")
                .def(constructor<>())
                .def_readwrite("toolName", &SToolInfo::toolName)
                .def_readwrite("toolInvPath", &SToolInfo::toolInvPath)
                .def_readwrite("toolWindowPath", &SToolInfo::toolWindowPath),
            class_<Orrery::ToolInfoList>("vector_tool_info")
                .def("get", &ToolList_Get)
                .def("size", &ToolList_Size),
            def("MakePositionKeysBySpline", &Script_MakePositionKeysBySpline),
            def("TestSpritePoint", &Orrery::TestSpritePoint),
            def("TestSpritePoint", &Script_TestSpritePointAt),
            def("ParseToolsDirectory", &Script_ParseTools),
            def("ParseToolsDirectory", &Script_ParseToolsNamed)];
}

// ---------------------------------------------------------------------------
// Geometry records: "Vector" and "Rect" (copied by value between C++ and Lua)

float Vector_Angle(const luxVector& v) { return v.Angle(); }
// "Angle"(nil) is the vector's own direction, "Angle"(w) the signed angle to w.
float Vector_AngleTo(const luxVector& v, const luabind::object& other) {
  if (luabind::type(other) == LUA_TNIL) return v.Angle();
  if (boost::optional<luxVector> to = luabind::object_cast_nothrow<luxVector>(other)) return v.Angle(*to);
  throw std::invalid_argument("Vector:Angle: the argument must be a Vector or nil");
}
// Rotates the script's vector in place; the result is that same script object
// (return_reference_to), so `v:Rotate(a)` is `v`, turned.
luxVector& Vector_Rotate(luxVector& v, float angle) { return v.Rotate(angle); }

void RegisterGeometryRecords(lua_State* L) {
  module(L)[class_<luxVector>("Vector")
                .def(constructor<>())
                .def(constructor<float, float>())
                .def_readwrite("x", &luxVector::x)
                .def_readwrite("y", &luxVector::y)
                .def("Length", &luxVector::Length)
                .def("Rotate", &Vector_Rotate, return_reference_to(_1))
                .def("Angle", &Vector_Angle)
                .def("Angle", &Vector_AngleTo)
                .def(-const_self)
                .def(const_self + const_self)
                .def(const_self - const_self)
                .def(const_self * float())
                .def(const_self / float())
                .def(const_self == const_self),
            class_<luxRect>("Rect")
                .def(constructor<>())
                .def(constructor<float, float, float, float>())
                .def_readwrite("x1", &luxRect::x1)
                .def_readwrite("y1", &luxRect::y1)
                .def_readwrite("x2", &luxRect::x2)
                .def_readwrite("y2", &luxRect::y2)];
}

// The system-folder extras: wallpapers, screen savers, bonus files.
void SaveIntoDocuments(const std::string& source, const std::string& name) {
  Orrery::SaveResourceIntoUserFolder(Orrery::EBonusFolder::Documents, source, name);
}
void SaveIntoMusic(const std::string& source, const std::string& name) {
  Orrery::SaveResourceIntoUserFolder(Orrery::EBonusFolder::Music, source, name);
}
void SaveIntoPictures(const std::string& source, const std::string& name) {
  Orrery::SaveResourceIntoUserFolder(Orrery::EBonusFolder::Pictures, source, name);
}

void RegisterSystemExtras(lua_State* L) {
  using namespace luabind;
  using S = const std::string&;
  module(L)[def("SetSystemWallpaper", static_cast<void (*)(S)>(&Orrery::SetSystemWallpaper)),
            def("SetSystemWallpaper", static_cast<void (*)(S, S, S, S)>(&Orrery::SetSystemWallpaper)),
            def("SetSystemWallpaper", static_cast<bool (*)(S, S)>(&Orrery::SetSystemWallpaper)),
            def("SetSystemScreenSaver", &Orrery::SetSystemScreenSaver),
            def("SaveResourceIntoMyDocumetsFolder", &SaveIntoDocuments),
            def("SaveResourceIntoMyMusicFolder", &SaveIntoMusic),
            def("SaveResourceIntoMyPicturesFolder", &SaveIntoPictures)];
}

}  // namespace

void RegisterEntityBindings(lua_State* L) {
  RegisterTimer(L);
  RegisterRenderClipper(L);
  RegisterEntities(L);
  RegisterMouseHolder(L);
  RegisterAnimationEffectors(L);
  RegisterAutoRegAnimationEffector(L);
  RegisterConsole(L);
  RegisterInputFunctions(L);
  RegisterGeometryRecords(L);
  RegisterScriptUtilities(L);
  RegisterSystemExtras(L);
}

void RegisterFrameworkBindings(lua_State* L) {
  RegisterEntityBindings(L);
  RegisterVisualBindings(L);
  RegisterGameObjectGeometryFunctions(L);
  RegisterAudioFunctions(L);
}

void Orrery::PublishConsole(CConsole* console) { CScriptHost::Instance().SetGlobal("Console", console); }

void Orrery::PublishMouseHolder() {
  CScriptHost::Instance().SetGlobal("MouseHolder", Orrery::CMouseHolder::Instance());
}
