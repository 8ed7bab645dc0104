// Script classes of level play: "CGameObjectBase", "CGameScreen", "CGameObject"
// with "SetGravity", "CTask",
// "CScriptedGameScreen" with "CreateScriptedScreen", "CPlayField", "CLevelScreen"
// with "load_level", and the level editor's "OpenLevelEditor", "CloseLevelEditor",
// "IsLevelEditorOpen". All luabind code of the level machinery lives here.

#include <memory>
#include <stdexcept>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptIntegers.h"
#include "script/ScriptLoops.h"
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

// These free functions adapt members for luabind. Each takes the object by reference and becomes a
// script method whose first argument is the object. The name comes back as a std::string value.
std::string Object_GetName(const CGameObjectBase& o) { return o.GetName(); }
CAnimation* Object_GetAnimation(const CGameObjectBase& o) { return o.GetAnimation(); }
// SetAnimation shows a copy and the caller keeps its picture; ReplaceAnimation hands the picture
// itself over to the object (see the docs below).
void Object_SetAnimation(CGameObjectBase& o, CAnimation* picture) { o.SetAnimation(picture); }
void Object_ReplaceAnimation(CGameObjectBase& o, CAnimation* picture) { o.ReplaceAnimation(picture); }
void Object_Update(CGameObjectBase& o, float dt) { o.Update(dt); }
// follow picks between jumping to a random picture point every frame and staying at the object's
// hot spot.
Orrery::CParticleSystemEntity* Object_AddParticleSystem(CGameObjectBase& o, const std::string& file,
                                                        const std::string& sprite, bool follow) {
  return o.AddParticleSystem(file, sprite, follow);
}
bool Object_HasParticleSystem(const CGameObjectBase& o) { return o.HasParticleSystem(); }
// The index counts from 0 in the order the systems were added; outside that range the docs promise
// nil and a Warning row.
Orrery::CParticleSystemEntity* Object_GetParticleSystem(const CGameObjectBase& o, int index) {
  return o.GetParticleSystem(index);
}
// Deleting shifts later systems down by one, so indexes taken before the call may then name a
// different system.
void Object_DeleteParticleSystem(CGameObjectBase& o, int index) { o.DeleteParticleSystem(index); }
void Object_ResetParticleSystem(CGameObjectBase& o) { o.ResetParticleSystem(); }

// Each entry pairs a script signature with its help text; script::Describe receives the whole
// array once the class is bound.
const script::SDoc kObjectBaseDocs[] = {
    {"CGameObjectBase",
     "A named scene object that draws one picture with its position, angle, scale and opacity, and "
     "may carry particle systems; made by a screen's or the play field's `CreateObject`."},
    {"CGameObjectBase:GetName()", "Its name."},
    {"CGameObjectBase:GetAnimation()", "Its picture (`CAnimation`, the object's)."},
    {"CGameObjectBase:SetAnimation(picture)", "Shows a copy of the picture (the caller keeps the given one)."},
    {"CGameObjectBase:ReplaceAnimation(picture)", "Shows the picture itself, which the object then owns and deletes."},
    {"CGameObjectBase:AddParticleSystem(file, sprite, follow)",
     "Adds a particle system from a .psi file drawn with "
     "the resource script's Sprite of that name, fired at "
     "once; follow: it jumps to a random point of the "
     "picture every frame; not follow: it stays at the object's position, its picture's hot spot."},
    {"CGameObjectBase:HasParticleSystem()", "True when it carries a particle system."},
    {"CGameObjectBase:GetParticleSystem(index)",
     "The particle entity at the index, from 0 in the order added; nil "
     "(and a Warning row) outside."},
    {"CGameObjectBase:DeleteParticleSystem(index)",
     "Stops, kills and removes the particle system at the index; later "
     "ones move down one."},
    {"CGameObjectBase:ResetParticleSystem()", "Removes every particle system."},
    {"CGameObjectBase:Update(dt)", "Runs its update now (animation, following particles, physics) with dt seconds."},
};

// The bases list lets scripts call the entity and render-clipper methods on every CGameObjectBase
// as well.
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
  script::Describe(kObjectBaseDocs);
}

// The first object registered under the name, compared case-sensitively; none comes back as nil.
CGameObjectBase* Screen_GetObject(const CGameScreen& s, const std::string& name) { return s.GetObject(name); }
// The angle is given in degrees and the scale factors are relative to the picture's size; the
// screen takes ownership of the picture.
CGameObjectBase* Screen_CreateObject(CGameScreen& s, const std::string& name, CAnimation* picture, float x, float y,
                                     float z, float angle, float hscale, float vscale) {
  return s.CreateObject(name, picture, x, y, z, angle, hscale, vscale);
}
bool Screen_HasObject(const CGameScreen& s, const std::string& name) { return s.HasObject(name); }
// DeleteObject destroys the object, while RemoveObject below only unregisters and detaches it,
// leaving it alive for the caller.
void Screen_DeleteObject(CGameScreen& s, const std::string& name) { s.DeleteObject(name); }
void Screen_RemoveObject(CGameScreen& s, const std::string& name) { s.RemoveObject(name); }
// Unregistering keeps the object attached, so it stays in the scene but is no longer found by
// name.
void Screen_Unregister(CGameScreen& s, CGameObjectBase* o) { s.UnregisterGameObject(o); }
// Registering also attaches the object and takes it out of another screen's registry.
void Screen_Register(CGameScreen& s, CGameObjectBase* o) { s.RegisterGameObject(o); }

const script::SDoc kGameScreenDocs[] = {
    {"CGameScreen", "A screen that keeps its game objects by name (levels and scripted screens are game screens)."},
    {"CGameScreen:GetObject(name)", "The first object registered under that name (case-sensitive); nil for none."},
    {"CGameScreen:CreateObject(name, picture, x, y, z, angle, scaleX, scaleY)",
     "Makes a `CGameObject` on the screen showing `picture` (which it then owns), at (x, y) pixels relative to the "
     "screen, depth z, turned by `angle` DEGREES, scaled scaleX by scaleY (1 the picture's size)."},
    {"CGameScreen:HasObject(name)", "True when an object of that name is registered."},
    {"CGameScreen:DeleteObject(name)", "Unregisters, detaches and destroys the object of that name; none: nothing."},
    {"CGameScreen:RemoveObject(name)", "Unregisters and detaches the object of that name; it stays alive."},
    {"CGameScreen:UnregisterGameObject(object)", "Takes the object out of the screen's registry (it stays attached)."},
    {"CGameScreen:RegisterGameObject(object)",
     "Registers the object with the screen and attaches it (leaving the "
     "registry of another screen)."},
};

// CGameScreen methods extend what scripts get from the screen base class CScreenEx.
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
  script::Describe(kGameScreenDocs);
}

// The object's body, a checked script reference (nil without one).
CPhysicsObject* Object_GetPhysicsObject(const CGameObject& o) { return o.GetPhysicsObject(); }

// A physics world as scripts hold it ("b2World"): a shared reference, so a world a
// script keeps (to make it current again later) lives as long as the script holds it.
struct SScriptWorld {
  // The shared pointer keeps this world alive as long as a script holds the value, even after
  // another world has been made current.
  std::shared_ptr<Orrery::CPhysicsWorld> world;
};

// Every call wraps another owner of the current world; with no world the empty luabind::object
// reaches Lua as nil.
luabind::object GameObject_GetPhysicsWorld(lua_State* L) {
  const std::shared_ptr<Orrery::CPhysicsWorld>& world = Orrery::CPhysicsWorld::Current();
  if (!world) return luabind::object();
  return luabind::object(L, SScriptWorld{world});
}

// Nil makes no world current; anything but nil or a world is a script error.
void GameObject_SetPhysicsWorld(const luabind::object& value) {
  // Nil is tested first: it clears the current world and never reaches the cast below.
  if (luabind::type(value) == LUA_TNIL) {
    CGameObject::SetPhysicsWorld(nullptr);
    return;
  }
  // object_cast_nothrow gives an empty result for any value that is not a b2World, and
  // get_value_or turns that into null.
  const SScriptWorld* world = luabind::object_cast_nothrow<const SScriptWorld*>(value).get_value_or(nullptr);
  // The runtime_error is raised inside a bound call, so the script receives it as an error rather
  // than having the world silently cleared.
  if (!world) throw std::runtime_error("SetPhysicsWorld: the argument is not a physics world");
  // Copying the shared pointer makes the world current while the script's value still owns it too.
  CGameObject::SetPhysicsWorld(world->world);
}

const script::SDoc kGameObjectDocs[] = {
    {"b2World", "A physics world as scripts hold it (from `CGameObject.GetPhysicsWorld()`); each level makes one."},
    {"CGameObject", "The game object of screens and play fields: a `CGameObjectBase` that can carry a physics body."},
    {"CGameObject.GetPhysicsWorld()", "The current physics world; nil for none."},
    {"CGameObject.SetPhysicsWorld(world)", "Makes a physics world current (nil: none); anything else is an error."},
    {"CGameObject:RegisterPhysicsObject()",
     "Gives the object a body in the current world: still and inactive until "
     "shaped and `GetPhysicsObject():SetActive(true)`; a second call does "
     "nothing. No world, or a place or angle that is no finite number in the world: no body (Warning row)."},
    {"CGameObject:UnRegisterPhysicsObject()", "Removes the object's body."},
    {"CGameObject:GetPhysicsObject()", "Its `CPhysicsObject`; nil without a body."},
    {"CGameObject:SetAsBox()",
     "Adds a box fixture the size of its picture and scale to its body (nothing without "
     "one); a NaN scale, or a mass that would be infinite: Warning row, nothing added."},
    {"CGameObject:SetAsCircle()",
     "Adds a circle fixture sized from its picture and scale to its body; a mass that would be infinite: "
     "Warning row, nothing added."},
    {"CGameObject:SetAsGround()", "Adds a ground (edge) fixture sized from its picture and scale to its body."},
    {"SetGravity(x, y)",
     "The current physics world's gravity in world units per second squared (y down; a level's world "
     "starts with (0, 300)), so in pixels times the world scale; nothing without a world; a NaN or "
     "infinity is an error. At scale 1 a fall is capped at 2 pixels a frame (see `SetWorldScale`)."},
};

// b2World is bound without methods, so scripts can only hold it and pass it back. The functions
// inside .scope become static CGameObject.GetPhysicsWorld and CGameObject.SetPhysicsWorld, called
// with a dot.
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
      def("SetGravity", +[](double x, double y) {
        // Lua numbers arrive as doubles. They go through script::RequireFloatArguments before
        // being narrowed to float. The leading + turns the capture-free lambda into a plain
        // function pointer for def.
        script::RequireFloatArguments("SetGravity", {x, y});
        SetGravity(static_cast<float>(x), static_cast<float>(y));
      })];
  script::Describe(kGameObjectDocs);
}

// The text-table key is returned as a copied string.
std::string Task_GetTextSingular(const CTask& t) { return t.GetTextSingular(); }

const script::SDoc kTaskDocs[] = {
    {"CTask",
     "One entry of a level's task list: a text-table key for its display text and the names of the objects "
     "to find for it. Hand it to the level with `AddTask`, which keeps its own copy."},
    {"CTask(textId)",
     "A task whose display text is the text table's text for `textId`; a key the table lacks (or with "
     "an empty text) is said on the developer console."},
    {"CTask:AddObject(name)", "Adds the name of an object to find (once)."},
    {"CTask:HasObject(name)", "True when the object is still to be found."},
    {"CTask:GetTextSingular()", "Its text-table key."},
    {"CTask:SetActionObject(name, on)", "Marks (true) or unmarks (false) the name as an action object."},
    {"CTask:HasActionObject()", "True when a name is marked as an action object."},
    {"CTask:GetNumberOfObjects()", "How many objects are still to be found."},
    {"CTask:OnObjectFound(name)",
     "Books a find: the name moves from the objects to find to the flying ones (the "
     "level does this itself on `play_field:OnObjectFound`)."},
    {"CTask:GetNumberOfObjectsWithFindAnimationPlaying()", "How many found objects are still flying to the panel."},
};

void RegisterTask(lua_State* L) {
  // A task is built from its text-table key alone; the names of the objects to find are added
  // afterwards with AddObject.
  module(L)[
      class_<CTask, Orrery::ScriptOwnedRef<CTask>>("CTask")
          .def(constructor<const std::string&>())
          .def("AddObject", &CTask::AddObject)
          .def("HasObject", &CTask::HasObject)
          .def("GetTextSingular", &Task_GetTextSingular)
          .def("SetActionObject", &CTask::SetActionObject)
          .def("HasActionObject", &CTask::HasActionObject)
          .def("GetNumberOfObjects", &CTask::GetNumberOfObjects)
          .def("OnObjectFound", &CTask::OnObjectFound)
          .def("GetNumberOfObjectsWithFindAnimationPlaying", &CTask::GetNumberOfObjectsWithFindAnimationPlaying)];
  script::Describe(kTaskDocs);
}

// These wrappers expose const accessors and the ignore calls of CScriptedGameScreen under the
// script names below.
Orrery::CGameObjectBase* Scripted_GetObjectUnderMouse(const CScriptedGameScreen& s) { return s.GetObjectUnderMouse(); }
std::string Scripted_GetScriptFileName(const CScriptedGameScreen& s) { return s.GetScriptFileName(); }
std::string Scripted_GetScreenClassName(const CScriptedGameScreen& s) { return s.GetScreenClassName(); }
// The stored holder's value is the script object itself, handed back to Lua as is.
object Scripted_GetAssociatedLuaObject(const CScriptedGameScreen& s) { return s.GetAssociatedLuaObject().value; }
// Ignoring works by object name, so it also covers an object created later under that name if the
// screen checks names at hit time.
void Scripted_Ignore(CScriptedGameScreen& s, const std::string& name) { s.IgnoreOnTestPoint(name); }
void Scripted_DoNotIgnore(CScriptedGameScreen& s, const std::string& name) { s.DoNotIgnoreOnTestPoint(name); }

const script::SDoc kScriptedScreenDocs[] = {
    {"CScriptedGameScreen",
     "A game screen whose behaviour is a script class (a level's panel and inventory too): it "
     "calls its script object's callbacks (see the callback table)."},
    {"CScriptedGameScreen:GetObjectUnderMouse()", "The object under the mouse; nil for none."},
    {"CScriptedGameScreen:IgnoreOnTestPoint(name)", "The object of that name no longer counts as under the mouse."},
    {"CScriptedGameScreen:DoNotIgnoreOnTestPoint(name)", "The object of that name counts again."},
    {"CScriptedGameScreen:GetScriptFileName()", "The script file it was made from."},
    {"CScriptedGameScreen:GetScreenClassName()", "The name of its script class."},
    {"CScriptedGameScreen:GetAssociatedLuaObject()", "Its script object (what the class function returned)."},
    {"CreateScriptedScreen(file, class)",
     "Runs the script file (again at every call: the file's `local` values start afresh) and makes a "
     "screen whose script object is what the global function `class` returns when called with (class "
     "name, screen); not made current."},
};

// CreateScriptedScreen is bound as a global function next to the class.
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
  script::Describe(kScriptedScreenDocs);
}

// The result is typed as CGameObject*, unlike CGameScreen:CreateObject, which returns
// CGameObjectBase*.
CGameObject* Field_CreateObject(CPlayField& f, const std::string& name, CAnimation* picture, float x, float y, float z,
                                float angle, float hscale, float vscale) {
  return f.CreateObject(name, picture, x, y, z, angle, hscale, vscale);
}
std::string Field_GetName(const CPlayField& f) { return f.GetName(); }
// Through dynamic_cast, a level that is no CLevelScreen comes back as null, which scripts see as
// nil.
CLevelScreen* Field_GetLevelScreen(const CPlayField& f) { return dynamic_cast<CLevelScreen*>(f.GetLevel()); }
std::string Field_GetTool(const CPlayField& f) { return f.GetTool(); }
// "for object in play_field:GetObjects() do": the objects as they are now (script/ScriptLoops.h).
script::SLoop Field_GetObjects(CPlayField& f, lua_State* L) {
  // The lambda passes each CGameObject* through unchanged; the copy of the list made by
  // SnapshotLoop is what keeps the loop steady while objects are made or deleted.
  return script::SnapshotLoop(L, f.GetObjects(), [](CGameObject* o) { return o; });
}
void Field_Go(CPlayField& f) { f.Go(); }
void Field_Stop(CPlayField& f) { f.Stop(); }
// Returns the address of the field's own timer, which lives exactly as long as the play field.
Orrery::Timer* Field_GetTimer(CPlayField& f) { return &f.GetTimer(); }
// sTrackObjectUnderMouse is static, so one switch governs every play field at once.
bool GetTrackObjectUnderMouse() { return CPlayField::sTrackObjectUnderMouse; }
void SetTrackObjectUnderMouse(bool on) { CPlayField::sTrackObjectUnderMouse = on; }

const script::SDoc kPlayFieldDocs[] = {
    {"CPlayField",
     "A level's play area (the global `play_field`): its objects, the object under the mouse, finds, "
     "tools and a timer; it calls the level's callbacks."},
    {"CPlayField(level)", "Makes a play field for a level screen (a level makes its own; it becomes `play_field`)."},
    {"CPlayField:GetName()", "Its name."},
    {"CPlayField:GetLevelScreen()", "Its level screen; nil when it has none."},
    {"CPlayField:OnToolFound(name, object)",
     "Calls the level's `OnDefaultToolFound(object)` (at the next update when "
     "the level's script object is not made yet); `name` is not used."},
    {"CPlayField:CreateObject(name, picture, x, y, z, angle, scaleX, scaleY)",
     "Makes a `CGameObject` in the play field showing `picture` (which it then owns), at (x, y), depth z, turned by "
     "`angle` DEGREES, scaled; a name it holds already gives that object back (Warning row)."},
    {"CPlayField:HasObject(name)", "True when it holds an object of that name."},
    {"CPlayField:GetObject(name)", "The object of that name; nil for none."},
    {"CPlayField:GetObject2(name)", "The same as `GetObject`."},
    {"CPlayField:GetObjects()",
     "Its objects, for a `for object in play_field:GetObjects() do` loop: those it holds when the loop "
     "begins, whatever the loop makes or deletes."},
    {"CPlayField:DeleteObject(name)", "Removes the object of that name and destroys it (none: a Warning row)."},
    {"CPlayField:RemoveObject(name)",
     "Takes the object of that name out of the play field; it stays alive (none: a "
     "Warning row)."},
    {"CPlayField:FindObjectByPos(point)",
     "The object whose opaque picture pixel is at the screen point (a `Vector`), "
     "the greatest screen depth first; nil for none."},
    {"CPlayField:SetTool(name)", "The tool the player holds (\"\" none): presses then go to `OnDefaultToolApply`."},
    {"CPlayField:GetTool()", "The tool held; \"\" for none."},
    {"CPlayField:OnObjectFound(object)",
     "Accepts the object as found: books it in its task, starts its flight to the "
     "panel and calls the level's callbacks (see A level). An object already flying to the panel, or whose find "
     "is under way (found again from a callback of its find), is not found again: a Warning row, and no "
     "callback."},
    {"CPlayField:IgnoreOnTestPoint(name)",
     "The object of that name is no longer under the mouse or found by "
     "`FindObjectByPos`."},
    {"CPlayField:DoNotIgnoreOnTestPoint(name)", "The object of that name counts again."},
    {"CPlayField:IsIgnoredOnTestPoint(name)", "True when the name is ignored."},
    {"CPlayField:UpdateObjectUnderMouse()", "Runs the tracking of the object under the mouse now (as every frame)."},
    {"CPlayField:Go()", "Resumes the play field and its sound entities."},
    {"CPlayField:Stop()", "Pauses the play field and its sound entities."},
    {"CPlayField:ShowWrongObjectEffect()", "Does nothing."},
    {"CPlayField:GetTimer()", "Its `Timer` (paused with the play field)."},
    {"CPlayField:IgnoreTaskObjectsOnTestPoint(task)", "`IgnoreOnTestPoint` for every object the task still lists."},
    {"CPlayField:DoNotIgnoreTaskObjectsOnTestPoint(task)",
     "`DoNotIgnoreOnTestPoint` for every object the task still "
     "lists."},
    {"CPlayField:GetMaxObjectZ()", "The greatest screen depth of its objects; -1 without objects."},
    {"CPlayField:GetMinObjectZ()", "The least screen depth of its objects; -1 without objects."},
    {"GetTrackObjectUnderMouse()", "True while play fields track the object under the mouse (the default)."},
    {"SetTrackObjectUnderMouse(on)", "false: no play field tracks the object under the mouse."},
};

void RegisterPlayField(lua_State* L) {
  // CPlayField is bound with the CEntity base and the ScriptRef holder, and a script constructor
  // taking a level screen. GetObject is bound twice, under GetObject and GetObject2, to the same
  // member. The two tracking switches are bound as global functions.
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
          .def("GetObjects", &Field_GetObjects)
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
  script::Describe(kPlayFieldDocs);
}

// The level's tasks for "for task in level:GetTasks() do": the tasks as they are
// now (checked references, so a task the level let go of gives an error).
script::SLoop Level_GetTasks(CLevelScreen& level, lua_State* L) {
  // The const_cast is there because the level hands out const tasks, while the bound CTask methods
  // a loop body calls, such as AddObject, need a non-const pointer.
  return script::SnapshotLoop(L, level.GetTasks(), [](const CTask& task) { return const_cast<CTask*>(&task); });
}
CScriptedGameScreen* Level_GetPanel(CLevelScreen& l) { return l.GetPanel(); }
CScriptedGameScreen* Level_GetInventory(CLevelScreen& l) { return l.GetInventory(); }
// Destroys the level together with its objects, tasks and flights; a script should not use the
// level afterwards.
void Level_DestroySelf(CLevelScreen& l) { l.DestroySelf(); }

const script::SDoc kLevelDocs[] = {
    {"CLevelScreen",
     "A playable hidden-object level: its play field, panel, inventory, physics world and tasks; its "
     "behaviour is the level script's object (see A level)."},
    {"CLevelScreen(name, file)", "Makes a level as `load_level` does, without making it current."},
    {"CLevelScreen:AddTask(task)", "Adds a copy of the task (later changes to the script's own task do not reach it)."},
    {"CLevelScreen:IsTaskObject(name)", "True when a task of the level lists the object."},
    {"CLevelScreen:GetPanel()", "Its panel screen (class \"CPanel\")."},
    {"CLevelScreen:GetInventory()", "Its inventory screen (class \"CInventory\")."},
    {"CLevelScreen:GetNTasks()", "The number of its tasks."},
    {"CLevelScreen:GetTasks()",
     "Its tasks, for a `for task in level:GetTasks() do` loop: those it has when the loop begins."},
    {"CLevelScreen:GetTask(name)",
     "The task that lists the object (the one added last); nil (and one Warning row per "
     "name) for none."},
    {"CLevelScreen:HasTask(textId)", "True when a task of that text-table key was added."},
    {"CLevelScreen:DestroySelf()", "Ends the level: destroys it with its objects, tasks and flights."},
    {"load_level(name, file)",
     "Builds the level: runs the script file, calls the global function `name(name)` for the "
     "level's script object, makes the level current and calls its `OnDefaultLoaded()` (see "
     "A level)."},
};

void RegisterLevelScreen(lua_State* L) {
  // The constructor builds a level without making it current; load_level is bound to the static
  // LoadLevel, which also makes it current.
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
  script::Describe(kLevelDocs);
}

// The help text for the three editor functions, registered along with their bindings.
const script::SDoc kEditorDocs[] = {
    {"OpenLevelEditor()",
     "Opens the level editor on the current screen (a level's play field, or a game screen's "
     "objects); a line for the console: what is edited, or why nothing is."},
    {"CloseLevelEditor()", "Closes the level editor; false when none is open."},
    {"IsLevelEditorOpen()", "True while the level editor is open."},
};

// The editor functions are script globals, not methods; OpenLevelEditor hands its console line
// back to Lua as a string.
void RegisterLevelEditor(lua_State* L) {
  module(L)[def("OpenLevelEditor", &OpenLevelEditor), def("CloseLevelEditor", &CloseLevelEditor),
            def("IsLevelEditorOpen", &IsLevelEditorOpen)];
  script::Describe(kEditorDocs);
}

}  // namespace

// Each base class bound in this file is registered before the classes derived from it:
// CGameObjectBase before CGameObject, and CGameScreen before CLevelScreen and CScriptedGameScreen.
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
