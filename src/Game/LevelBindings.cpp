// Script classes of level play: "CGameObjectBase", "CGameScreen", "CGameObject"
// with "SetGravity", "CTask",
// "CScriptedGameScreen" with "CreateScriptedScreen", "CPlayField", "CLevelScreen"
// with "load_level", and the level editor's "OpenLevelEditor", "CloseLevelEditor",
// "IsLevelEditorOpen". All luabind code of the level machinery lives here.

#include <memory>
#include <stdexcept>
#include <string>

#include <luabind/iterator_policy.hpp>

#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/ParticleSystemEntity.h"
#include "Orrery/Engine/RenderClipper.h"
#include "screens/GameScreen.h"
#include "src/Base/ScriptBindings.h"
#include "src/Editor/LevelEditorHost.h"
#include "src/Game/GameObject.h"
#include "src/Game/LevelScreen.h"
#include "src/Game/PlayField.h"
#include "src/Game/ScriptObjectHolder.h"
#include "src/Game/ScriptedGameScreen.h"
#include "src/Game/Task.h"
#include "src/Physics/PhysicsObject.h"

using namespace luabind;
using Orrery::CAnimation;
using Orrery::CGameObjectBase;
using Orrery::CGameScreen;

namespace {

std::string Object_GetName(const CGameObjectBase& o) { return o.GetName(); }
CAnimation* Object_GetAnimation(const CGameObjectBase& o) { return o.GetAnimation(); }
void Object_SetAnimation(CGameObjectBase& o, CAnimation* picture) { o.SetAnimation(picture); }
void Object_ReplaceAnimation(CGameObjectBase& o, CAnimation* picture) { o.ReplaceAnimation(picture); }
void Object_Update(CGameObjectBase& o, float dt) { o.Update(dt); }
Orrery::CParticleSystemEntity* Object_AddParticleSystem(CGameObjectBase& o, const std::string& file,
                                                        const std::string& sprite, bool follow) {
  return o.AddParticleSystem(file, sprite, follow);
}
bool Object_HasParticleSystem(const CGameObjectBase& o) { return o.HasParticleSystem(); }
Orrery::CParticleSystemEntity* Object_GetParticleSystem(const CGameObjectBase& o, int index) {
  return o.GetParticleSystem(index);
}
void Object_DeleteParticleSystem(CGameObjectBase& o, int index) { o.DeleteParticleSystem(index); }
void Object_ResetParticleSystem(CGameObjectBase& o) { o.ResetParticleSystem(); }

void RegisterGameObjectBase(lua_State* L) {
  module(L)[
      class_<CGameObjectBase, bases<Orrery::CAutoRegisterEntity, Orrery::CRenderClipper>>("CGameObjectBase")
          .def("GetName", &Object_GetName)
          .def("GetAnimation", &Object_GetAnimation)
          .def("SetAnimation", &Object_SetAnimation)
          .def("ReplaceAnimation", &Object_ReplaceAnimation)
          .def("AddParticleSystem", &Object_AddParticleSystem)
          .def("HasParticleSystem", &Object_HasParticleSystem)
          .def("GetParticleSystem", &Object_GetParticleSystem)
          .def("DeleteParticleSystem", &Object_DeleteParticleSystem)
          .def("ResetParticleSystem", &Object_ResetParticleSystem)
          .def("Update", &Object_Update)];
}

CGameObjectBase* Screen_GetObject(const CGameScreen& s, const std::string& name) { return s.GetObject(name); }
CGameObjectBase* Screen_CreateObject(CGameScreen& s, const std::string& name, CAnimation* picture, float x, float y,
                                     float z, float angle, float hscale, float vscale) {
  return s.CreateObject(name, picture, x, y, z, angle, hscale, vscale);
}
bool Screen_HasObject(const CGameScreen& s, const std::string& name) { return s.HasObject(name); }
void Screen_DeleteObject(CGameScreen& s, const std::string& name) { s.DeleteObject(name); }
void Screen_RemoveObject(CGameScreen& s, const std::string& name) { s.RemoveObject(name); }
void Screen_Unregister(CGameScreen& s, CGameObjectBase* o) { s.UnregisterGameObject(o); }
void Screen_Register(CGameScreen& s, CGameObjectBase* o) { s.RegisterGameObject(o); }

void RegisterGameScreen(lua_State* L) {
  module(L)[
      class_<CGameScreen, bases<Orrery::CScreenEx>>("CGameScreen")
          .def("GetObject", &Screen_GetObject)
          .def("CreateObject", &Screen_CreateObject)
          .def("HasObject", &Screen_HasObject)
          .def("DeleteObject", &Screen_DeleteObject)
          .def("RemoveObject", &Screen_RemoveObject)
          .def("UnregisterGameObject", &Screen_Unregister)
          .def("RegisterGameObject", &Screen_Register)];
}

// The object's body, a checked script reference (nil without one).
CPhysicsObject* Object_GetPhysicsObject(const CGameObject& o) { return o.GetPhysicsObject(); }

// A physics world as scripts hold it ("b2World"): a shared reference, so a world a
// script keeps (to make it current again later) lives as long as the script holds it.
struct SScriptWorld {
  std::shared_ptr<Orrery::CPhysicsWorld> world;
};

luabind::object GameObject_GetPhysicsWorld(lua_State* L) {
  const std::shared_ptr<Orrery::CPhysicsWorld>& world = Orrery::CPhysicsWorld::Current();
  if (!world) return luabind::object();
  return luabind::object(L, SScriptWorld{world});
}

// Nil makes no world current; anything but nil or a world is a script error.
void GameObject_SetPhysicsWorld(const luabind::object& value) {
  if (luabind::type(value) == LUA_TNIL) {
    CGameObject::SetPhysicsWorld(nullptr);
    return;
  }
  const SScriptWorld* world = luabind::object_cast_nothrow<const SScriptWorld*>(value).get_value_or(nullptr);
  if (!world) throw std::runtime_error("SetPhysicsWorld: the argument is not a physics world");
  CGameObject::SetPhysicsWorld(world->world);
}

void RegisterGameObject(lua_State* L) {
  module(L)[
      class_<SScriptWorld>("b2World"),
      class_<CGameObject, bases<CGameObjectBase>>("CGameObject")
          .scope[def("GetPhysicsWorld", &GameObject_GetPhysicsWorld),
                 def("SetPhysicsWorld", &GameObject_SetPhysicsWorld)]
          .def("RegisterPhysicsObject", &CGameObject::RegisterPhysicsObject)
          .def("UnRegisterPhysicsObject", &CGameObject::UnRegisterPhysicsObject)
          .def("GetPhysicsObject", &Object_GetPhysicsObject)
          .def("SetAsBox", &CGameObject::SetAsBox)
          .def("SetAsCircle", &CGameObject::SetAsCircle)
          .def("SetAsGround", &CGameObject::SetAsGround),
      def("SetGravity", +[](float x, float y) {
        Orrery::RequireFinite("SetGravity", {x, y});
        SetGravity(x, y);
      })];
}

std::string Task_GetTextSingular(const CTask& t) { return t.GetTextSingular(); }

void RegisterTask(lua_State* L) {
  module(L)[
      class_<CTask>("CTask")
          .def(constructor<const std::string&>())
          .def("AddObject", &CTask::AddObject)
          .def("HasObject", &CTask::HasObject)
          .def("GetTextSingular", &Task_GetTextSingular)
          .def("SetActionObject", &CTask::SetActionObject)
          .def("HasActionObject", &CTask::HasActionObject)
          .def("GetNumberOfObjects", &CTask::GetNumberOfObjects)
          .def("OnObjectFound", &CTask::OnObjectFound)
          .def("GetNumberOfObjectsWithFindAnimationPlaying", &CTask::GetNumberOfObjectsWithFindAnimationPlaying)];
}

Orrery::CGameObjectBase* Scripted_GetObjectUnderMouse(const CScriptedGameScreen& s) { return s.GetObjectUnderMouse(); }
std::string Scripted_GetScriptFileName(const CScriptedGameScreen& s) { return s.GetScriptFileName(); }
std::string Scripted_GetScreenClassName(const CScriptedGameScreen& s) { return s.GetScreenClassName(); }
object Scripted_GetAssociatedLuaObject(const CScriptedGameScreen& s) { return s.GetAssociatedLuaObject().value; }
void Scripted_Ignore(CScriptedGameScreen& s, const std::string& name) { s.IgnoreOnTestPoint(name); }
void Scripted_DoNotIgnore(CScriptedGameScreen& s, const std::string& name) { s.DoNotIgnoreOnTestPoint(name); }

void RegisterScriptedScreen(lua_State* L) {
  module(L)[
      class_<CScriptedGameScreen, bases<CGameScreen>>("CScriptedGameScreen")
          .def("GetObjectUnderMouse", &Scripted_GetObjectUnderMouse)
          .def("IgnoreOnTestPoint", &Scripted_Ignore)
          .def("DoNotIgnoreOnTestPoint", &Scripted_DoNotIgnore)
          .def("GetScriptFileName", &Scripted_GetScriptFileName)
          .def("GetScreenClassName", &Scripted_GetScreenClassName)
          .def("GetAssociatedLuaObject", &Scripted_GetAssociatedLuaObject),
      def("CreateScriptedScreen", &CreateScriptedScreen)];
}

CGameObject* Field_CreateObject(CPlayField& f, const std::string& name, CAnimation* picture, float x, float y, float z,
                                float angle, float hscale, float vscale) {
  return f.CreateObject(name, picture, x, y, z, angle, hscale, vscale);
}
std::string Field_GetName(const CPlayField& f) { return f.GetName(); }
CLevelScreen* Field_GetLevelScreen(const CPlayField& f) { return dynamic_cast<CLevelScreen*>(f.GetLevel()); }
std::string Field_GetTool(const CPlayField& f) { return f.GetTool(); }
std::vector<CGameObject*>& Field_GetObjects(CPlayField& f) {
  return const_cast<std::vector<CGameObject*>&>(f.GetObjects());
}
void Field_Go(CPlayField& f) { f.Go(); }
void Field_Stop(CPlayField& f) { f.Stop(); }
Orrery::Timer* Field_GetTimer(CPlayField& f) { return &f.GetTimer(); }
bool GetTrackObjectUnderMouse() { return CPlayField::sTrackObjectUnderMouse; }
void SetTrackObjectUnderMouse(bool on) { CPlayField::sTrackObjectUnderMouse = on; }

void RegisterPlayField(lua_State* L) {
  module(L)[
      class_<CPlayField, SOLVFramework::CEntity, Orrery::ScriptRef<CPlayField>>("CPlayField")
          .def(constructor<CLevelScreen*>())
          .def("GetName", &Field_GetName)
          .def("GetLevelScreen", &Field_GetLevelScreen)
          .def("OnToolFound", &CPlayField::OnToolFound)
          .def("CreateObject", &Field_CreateObject)
          .def("HasObject", &CPlayField::HasObject)
          .def("GetObject", &CPlayField::GetObject)
          .def("GetObject2", &CPlayField::GetObject)
          .def("GetObjects", &Field_GetObjects, return_stl_iterator)
          .def("DeleteObject", &CPlayField::DeleteObject)
          .def("RemoveObject", &CPlayField::RemoveObject)
          .def("FindObjectByPos", &CPlayField::FindObjectByPos)
          .def("SetTool", &CPlayField::SetTool)
          .def("GetTool", &Field_GetTool)
          .def("OnObjectFound", &CPlayField::OnObjectFound)
          .def("IgnoreOnTestPoint", &CPlayField::IgnoreOnTestPoint)
          .def("DoNotIgnoreOnTestPoint", &CPlayField::DoNotIgnoreOnTestPoint)
          .def("IsIgnoredOnTestPoint", &CPlayField::IsIgnoredOnTestPoint)
          .def("UpdateObjectUnderMouse", &CPlayField::UpdateObjectUnderMouse)
          .def("Go", &Field_Go)
          .def("Stop", &Field_Stop)
          .def("ShowWrongObjectEffect", &CPlayField::ShowWrongObjectEffect)
          .def("GetTimer", &Field_GetTimer)
          .def("IgnoreTaskObjectsOnTestPoint", &CPlayField::IgnoreTaskObjectsOnTestPoint)
          .def("DoNotIgnoreTaskObjectsOnTestPoint", &CPlayField::DoNotIgnoreTaskObjectsOnTestPoint)
          .def("GetMaxObjectZ", &CPlayField::GetMaxObjectZ)
          .def("GetMinObjectZ", &CPlayField::GetMinObjectZ),
      def("GetTrackObjectUnderMouse", &GetTrackObjectUnderMouse),
      def("SetTrackObjectUnderMouse", &SetTrackObjectUnderMouse)];
}

// The level's tasks for "for task in level:GetTasks() do": the tasks as they are
// now (checked references, so a task the level let go of gives an error).
int NextTask(lua_State* L) {
  const lua_Integer next = lua_tointeger(L, lua_upvalueindex(2)) + 1;
  lua_pushinteger(L, next);
  lua_replace(L, lua_upvalueindex(2));
  lua_rawgeti(L, lua_upvalueindex(1), static_cast<int>(next));
  return 1;
}

object Level_GetTasks(CLevelScreen& level) {
  lua_State* L = CScriptHost::Instance().GetState();
  object tasks = newtable(L);
  int i = 1;
  for (const CTask& task : level.GetTasks()) tasks[i++] = const_cast<CTask*>(&task);
  tasks.push(L);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, &NextTask, 2);
  object iterator(from_stack(L, -1));
  lua_pop(L, 1);
  return iterator;
}
CScriptedGameScreen* Level_GetPanel(CLevelScreen& l) { return l.GetPanel(); }
CScriptedGameScreen* Level_GetInventory(CLevelScreen& l) { return l.GetInventory(); }
void Level_DestroySelf(CLevelScreen& l) { l.DestroySelf(); }

void RegisterLevelScreen(lua_State* L) {
  module(L)[
      class_<CLevelScreen, bases<CGameScreen>, Orrery::ScriptRef<CLevelScreen>>("CLevelScreen")
          .def(constructor<const std::string&, const std::string&>())
          .def("AddTask", &CLevelScreen::AddTask)
          .def("IsTaskObject", &CLevelScreen::IsTaskObject)
          .def("GetPanel", &Level_GetPanel)
          .def("GetInventory", &Level_GetInventory)
          .def("GetNTasks", &CLevelScreen::GetNTasks)
          .def("GetTasks", &Level_GetTasks)
          .def("GetTask", &CLevelScreen::GetTask)
          .def("HasTask", &CLevelScreen::HasTask)
          .def("DestroySelf", &Level_DestroySelf),
      def("load_level", &CLevelScreen::LoadLevel)];
}

void RegisterLevelEditor(lua_State* L) {
  module(L)[def("OpenLevelEditor", &OpenLevelEditor), def("CloseLevelEditor", &CloseLevelEditor),
            def("IsLevelEditorOpen", &IsLevelEditorOpen)];
}

}  // namespace

void RegisterLevelBindings(lua_State* L) {
  RegisterGameObjectBase(L);
  RegisterGameScreen(L);
  RegisterLevelScreen(L);
  RegisterPlayField(L);
  RegisterScriptedScreen(L);
  RegisterGameObject(L);
  RegisterTask(L);
  RegisterLevelEditor(L);
}
