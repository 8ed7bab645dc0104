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
#include "script/ScriptDocs.h"
#include "script/ScriptIntegers.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

#include "Orrery/Core/Log/GameLog.h"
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

const script::SDoc kTimerDocs[] = {
    {"Timer",
     "A list of timed calls that its owner (a screen, the play field) advances with the frame's time while "
     "it is not paused; get one with `GetTimer()`, add calls with the global `Timer(...)`."},
    {"Timer:Clear()", "Drops every call still waiting on this timer."},
};

// Timer is bound with one method and no constructor, so a script cannot build a Timer and only
// works with timer objects the engine hands it.
void RegisterTimer(lua_State* L) {
  module(L)[class_<Orrery::Timer>("Timer").def("Clear", &Orrery::Timer::Clear)];
  script::Describe(kTimerDocs);
}

// ---------------------------------------------------------------------------
// Render clipper

luxRect Clipper_GetClippingRect(const Orrery::CRenderClipper& c) { return c.GetClippingRect(); }

// A clipping rectangle becomes whole pixels of the platform's clip: NaN,
// infinite numbers and numbers beyond the int range are the script's error
// (the platform's arithmetic is safe for any int, and the corner plus the size
// may reach past it). The numbers come as the script gave them (doubles).
void Clipper_SetClippingRect(Orrery::CRenderClipper& c, double x, double y, double w, double h) {
  // The four doubles are checked together before any narrowing; on failure the script gets an
  // error, SetClippingRect is never reached, and the clipper keeps its old rectangle and on/off
  // state.
  script::RequirePixelArguments("CRenderClipper:SetClippingRect", {x, y, w, h});
  // Narrowing to float happens only after the check, so the platform's conversion to whole pixels
  // sees finite values; e.g. x 10.7 and w 200.2 end up, per the docs, as pixels 10 and 200.
  c.SetClippingRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}
// The visible half sizes, times the screen scale, become a clipping rectangle.
void Clipper_SetVisibleRect(Orrery::CRenderClipper& c, double w, double h) {
  // Only the two half sizes are checked; a finite 0 or negative value passes and, per the docs,
  // turns per-frame visible clipping off rather than being an error.
  script::RequirePixelArguments("CRenderClipper:SetVisibleRect", {w, h});
  c.SetVisibleRect(static_cast<float>(w), static_cast<float>(h));
}

// Keep these texts in step with the wrappers above: the error cases they list are the ones the
// checks reject.
const script::SDoc kClipperDocs[] = {
    {"CRenderClipper",
     "A clipping rectangle that an entity sets around its own drawing (game objects, masks, meshes, "
     "texts, composition sequences); nothing is clipped until it is set."},
    {"CRenderClipper:SetClippingRect(x, y, w, h)",
     "Draws the entity only inside the rectangle at (x, y) of w by h pixels of the screen (truncated to whole "
     "pixels), from now on; a NaN, infinite or huge number (beyond -2147483648..2147483647) is an error."},
    {"CRenderClipper:GetClippingRect()",
     "The clipping rectangle as a `Rect` (x1, y1, x2, y2), also while clipping is off."},
    {"CRenderClipper:ResetClippingRect()", "Turns clipping off; the rectangle is kept."},
    {"CRenderClipper:AssignClippingRect(other)",
     "Takes the clipping rectangle and the on/off state of another clipper; nil changes nothing."},
    {"CRenderClipper:SetVisibleRect(w, h)",
     "Game objects, masks, meshes and sequences then clip every frame to w by h pixels either side of their screen "
     "position, times their screen scale; 0 or less turns that off; a NaN, infinite or huge number is an error."},
};

// The getter wrapper hands the script a Rect copy, so changing its edges does not move the clip.
// The two setters go through the checking wrappers, while Reset and Assign take no numbers and
// bind the members directly.
void RegisterRenderClipper(lua_State* L) {
  using Orrery::CRenderClipper;
  module(L)[class_<CRenderClipper>("CRenderClipper")
                .def("SetClippingRect", &Clipper_SetClippingRect)
                .def("GetClippingRect", &Clipper_GetClippingRect)
                .def("ResetClippingRect", &CRenderClipper::ResetClippingRect)
                .def("AssignClippingRect", &CRenderClipper::AssignClippingRect)
                .def("SetVisibleRect", &Clipper_SetVisibleRect)];
  script::Describe(kClipperDocs);
}

// ---------------------------------------------------------------------------
// Entities

// Attaching under itself or a descendant would make every walk up the tree
// endless: the script gets an error and the tree stays as it was.
void Entity_AttachTo(CEntity& self, CEntity* parent) {
  // AttachTo reports a cycle by returning false; throwing std::runtime_error lets luabind raise it
  // as a Lua error with this message. The effector AttachTo bindings reuse this function and so
  // share the check.
  if (!self.AttachTo(parent))
    throw std::runtime_error("AttachTo: an entity cannot be attached to itself or to one of its descendants");
}

// Each wrapper takes the entity as its first argument, which luabind binds as a method called on
// the object; they forward without checks.
void Entity_Hide(CEntity& e) { e.Hide(); }
void Entity_Show(CEntity& e) { e.Show(); }
void Entity_Stop(CEntity& e) { e.Stop(); }
void Entity_Go(CEntity& e) { e.Go(); }
void Entity_SetDebugString(CEntity& e, const std::string& text) { e.SetDebugString(text); }
std::string Entity_GetDebugString(const CEntity& e) { return e.GetDebugString(); }
std::string Entity_GetName(const CEntity& e) { return e.GetName(); }
// Returns a copy of the position, so a script that edits the Vector it gets does not move the
// entity; SetXY moves it.
luxVector Entity_GetPos(const CEntity& e) { return e.GetPos(); }
// The same by-value copy for the auto-register entity's GetPosition.
luxVector AutoRegister_GetPosition(const CAutoRegisterEntity& e) { return e.GetPosition(); }

// Built with the default constructor; this function sets no parent, position or name.
CAutoRegisterEntity* CreateAutoRegisterEntity() { return new CAutoRegisterEntity(); }

// Focus and diagnostics on the engine's entity list; nil is ignored.
void SetFocusTo(CEntity* e) {
  // No entity list yet, or a nil entity: the call returns quietly, without a log row.
  CEntityManager* list = CEntityManager::Get();
  if (!list || !e) return;
  // An entity in its last notices would stay on the focus stack after it is gone.
  if (e->IsBeingDeleted()) {
    // DescribeEntity names the entity in the warning so the row can be matched to the script's
    // object; the focus stack is left as it was.
    CGameLog::Instance().Warning("SetFocusTo: the " + SOLVFramework::DescribeEntity(e) +
                                 " is being deleted; it does not take the focus");
    return;
  }
  // Per the docs, an entity already on the stack moves to the top instead of appearing twice, and
  // the previous top loses the focus.
  list->PushFocus(e);
}
void ReleaseFocus(CEntity* e) {
  // The entity reaches PopFocus as given; only a missing entity list is skipped here.
  if (CEntityManager* list = CEntityManager::Get()) list->PopFocus(e);
}
void PrintEntityHierarchy() {
  // Prints through the entity list; with no list nothing is written.
  if (CEntityManager* list = CEntityManager::Get()) list->PrintHierarchy();
}

// Positions are pixels of the 1024 by 768 game screen, angles radians, "Scr" values
// the ones on the screen (through the parents), the others relative to the parent.
const script::SDoc kEntityDocs[] = {
    {"CEntity",
     "Every object of a scene: position, depth, layer, angle, scale, opacity and a name, in a tree of "
     "parents and children; scripts get entities from the `Create...` functions."},
    {"CEntity:SetX(x)",
     "Sets the x position in pixels, relative to the parent (the screen for an entity without one)."},
    {"CEntity:SetY(y)", "Sets the y position in pixels (downwards), relative to the parent."},
    {"CEntity:SetXY(x, y)", "Sets the position in pixels, relative to the parent."},
    {"CEntity:SetScrXY(x, y)",
     "Moves the entity to the point (x, y) of the screen, whatever its parents' position, "
     "angle and scale."},
    {"CEntity:SetScrX(x)", "Moves the entity to screen x, keeping its screen y."},
    {"CEntity:SetScrY(y)", "Moves the entity to screen y, keeping its screen x."},
    {"CEntity:SetScale(scale)", "Sets both scales relative to the parent (1 is the picture's own size)."},
    {"CEntity:GetScale()", "The larger of its two scales, relative to the parent."},
    {"CEntity:GetScaleX()", "Its horizontal scale, relative to the parent."},
    {"CEntity:GetScaleY()", "Its vertical scale, relative to the parent."},
    {"CEntity:SetScaleX(scale)", "Sets the horizontal scale relative to the parent."},
    {"CEntity:SetScaleY(scale)", "Sets the vertical scale relative to the parent."},
    {"CEntity:SetDebugString(text)", "Keeps a free text for diagnostics with the entity."},
    {"CEntity:GetDebugString()", "The text kept by `SetDebugString` (empty at first)."},
    {"CEntity:GetScrScaleX()", "Its horizontal scale on the screen: its own times its parents'."},
    {"CEntity:GetScrScaleY()", "Its vertical scale on the screen: its own times its parents'."},
    {"CEntity:SetScrScaleX(scale)",
     "Sets the horizontal scale so that it is `scale` on the screen; under a parent of "
     "scale 0 nothing changes."},
    {"CEntity:SetScrScaleY(scale)",
     "Sets the vertical scale so that it is `scale` on the screen; under a parent of "
     "scale 0 nothing changes."},
    {"CEntity:GetX()", "Its x position in pixels, relative to the parent."},
    {"CEntity:GetY()", "Its y position in pixels, relative to the parent."},
    {"CEntity:GetScrX()", "Its x position on the screen in pixels, through its parents' position, angle and scale."},
    {"CEntity:GetScrY()", "Its y position on the screen in pixels, through its parents' position, angle and scale."},
    {"CEntity:GetPos()", "Its position relative to the parent, as a `Vector`."},
    {"CEntity:SetAngle(angle)",
     "Sets its rotation in radians (clockwise on the screen), relative to the parent; it "
     "turns its picture and its children, not its own position."},
    {"CEntity:SetScrAngle(angle)", "Sets its rotation so that it is `angle` radians on the screen."},
    {"CEntity:GetAngle()", "Its rotation in radians, relative to the parent."},
    {"CEntity:GetScrAngle()", "Its rotation on the screen in radians: its own plus its parents'."},
    {"CEntity:IsVisible()", "True when it is drawn: visible, not destroyed, and neither it nor a parent hidden."},
    {"CEntity:SetVisible(visible)", "Shows or hides this entity alone (its children keep their own state)."},
    {"CEntity:SetActive(active)", "false: the entity alone is no longer updated each frame (its children are)."},
    {"CEntity:Show()", "Undoes `Hide`: the entity and its children are drawn again (those not hidden themselves)."},
    {"CEntity:Hide()", "Hides the entity and all its children until `Show`."},
    {"CEntity:IsHidden()", "True when it or one of its parents is hidden by `Hide`."},
    {"CEntity:SetOpacity(opacity)",
     "Sets its opacity relative to the parent, 0 (invisible) to 1; kept within 0..1, NaN "
     "is 0."},
    {"CEntity:GetOpacity()", "Its opacity relative to the parent, 0..1."},
    {"CEntity:GetScrOpacity()", "Its opacity on the screen: its own times its parents'."},
    {"CEntity:GetZ()", "Its depth relative to the parent; within a layer, smaller depths are drawn first (below)."},
    {"CEntity:SetZ(z)",
     "Sets its depth relative to the parent: within a layer, an entity of smaller screen depth is "
     "drawn first, under the others."},
    {"CEntity:GetScrZ()", "Its depth on the screen: its own plus its parents'."},
    {"CEntity:SetScrZ(z)", "Sets its depth so that it is `z` on the screen."},
    {"CEntity:AttachTo(parent)",
     "Hangs the entity under `parent` (nil changes nothing): its position, angle, scale, "
     "opacity and depth become relative to the parent's; attaching to itself or its own "
     "child is an error."},
    {"CEntity:Detach()",
     "Takes the entity from its parent; its own values stay, so they are now screen values (it "
     "moves when the parent was not at (0, 0) unrotated and unscaled)."},
    {"CEntity:HasChilds()", "True when other entities hang under it."},
    {"CEntity:Go()", "Resumes the updates that `Stop` paused, for it and its children."},
    {"CEntity:Stop()", "Pauses the entity and all its children: no updates (animations, effectors) until `Go`."},
    {"CEntity:IsPaused()", "True when it or one of its parents is paused by `Stop`."},
    {"CEntity:IsActive()", "True when it is updated each frame: active, not destroyed and not paused."},
    {"CEntity:SetLayer(layer)",
     "Sets its drawing layer: lower layers are drawn first, then depth orders within a layer; "
     "0 takes the nearest parent's layer that is not 0."},
    {"CEntity:GetLayer()", "The layer it is drawn in: its own, or when that is 0 the nearest parent's that is not 0."},
    {"CEntity:SetName(name)",
     "Sets its name (not unique); its full name is its parents' names and its own joined by "
     "\".\"."},
    {"CEntity:GetName()", "Its name (not the full name)."},
    {"CEntity:Destroy()",
     "Destroys the entity and its children: they stop at once and are deleted at the start of the "
     "next frame; a script still holding one then gets an error when it uses it."},
    {"CEntity:DestroyChildren()", "Destroys and detaches every child, the last one first."},
    {"CEntity:DestroyEffectors()",
     "Destroys and detaches the effectors hanging under it, leaving other children alone."},
    {"CEntity:GetParent()", "The entity it hangs under; nil for none."},
    {"CAutoRegisterEntity", "A plain entity that draws nothing: a group node to hang other entities under."},
    {"CAutoRegisterEntity:GetPosition()", "Its position relative to the parent, as a `Vector`."},
    {"CreateAutoRegisterEntity()", "Makes an empty entity (a group node) at (0, 0) without a parent."},
    {"SetFocusTo(entity)",
     "Puts the entity on top of the input focus stack (the old top loses the focus; an entity already "
     "on it moves up); nil does nothing, and an entity being deleted is refused with a Warning row."},
    {"ReleaseFocus(entity)", "Takes the entity off the focus stack; the entity below it gets the focus back."},
    {"PrintEntityHierarchy()", "Writes the tree of every entity into Log.html (Info rows)."},
};

// CEntity members are bound directly except where a wrapper above stands in. CAutoRegisterEntity
// names CEntity in bases<>, so it answers every CEntity method as well as its own GetPosition.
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
  // A method added to the class needs a row in kEntityDocs too; one that scripts call on many
  // entities each frame may also go into the fast list that follows.
  script::Describe(kEntityDocs);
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
  // The negated range test sends NaN to 0 as well. Values in range are truncated: 2.9 is track 2
  // and 7.0 is track 7, while 0.5 and 7.5 give 0.
  if (!(track >= 1.0 && track <= 7.0)) return 0;
  // Only values from 1.0 to 7.0 reach the cast, so the result is 1..7.
  return static_cast<int>(track);
}

void Effector_SetKey(CAnimationEffectorEx& e, double track, float time, float value) {
  // A result of 0 means no valid track: the key is dropped without an error, as the docs say. Time
  // and value go through unchecked.
  if (int t = TrackNumber(track)) e.SetKey(t, time, value);
}
bool Effector_IsSmoothMode(const CAnimationEffectorEx& e, double track) {
  int t = TrackNumber(track);
  // An invalid track reads as not smooth instead of raising an error, so the script cannot tell it
  // from a track that holds its keys.
  return t ? e.IsSmoothMode(t) : false;
}
void Effector_SetSmoothMode(CAnimationEffectorEx& e, double track, bool smooth) {
  // The same rule: a track outside 1..7 changes no track's mode.
  if (int t = TrackNumber(track)) e.SetSmoothMode(t, smooth);
}
// The mode bits go through unchecked; the docs list 1, 2, 4 and 8 and their sums.
void Effector_SetMode(CAnimationEffectorEx& e, int mode) { e.SetMode(mode); }
void Effector_SetKeysMode(CAnimationEffectorEx& e, int mode) { e.SetKeysMode(mode); }

// Reuses Entity_AttachTo, so hanging an effector under itself or a descendant raises the same
// script error as for an entity.
void AutoReg_AttachToEntity(CAutoRegisterAnimationEffector& e, CEntity* target) { Entity_AttachTo(e, target); }
// The string form looks the target up by its full dotted name; per the docs, a name that matches
// nothing gives a Warning row and leaves the effector where it was.
void AutoReg_AttachToName(CAutoRegisterAnimationEffector& e, const std::string& name) { e.AttachTo(name); }
void AutoReg_Detach(CAutoRegisterAnimationEffector& e) { e.Detach(); }

// Returns the auto-registered kind, which per the docs the entity list runs and owns, unlike an
// effector made with the AnimationEffector() constructor.
CAutoRegisterAnimationEffector* CreateAnimationEffector() { return new CAutoRegisterAnimationEffector(); }

// The key-frame effector's numbers, as scripts pass them.
#define LUMARIS_TRACKS "track 1 x, 2 y, 3 angle (radians), 4 opacity, 5 scale, 6 scale x, 7 scale y"
// The track list macro is pasted into the SetKey text by string-literal concatenation and
// undefined right after the table.
const script::SDoc kEffectorDocs[] = {
    {"SOLVAnimationEffector", "The key-frame effector's base: an entity that changes its parent over time."},
    {"SOLVAnimationEffector:SetAnimationTime(time)",
     "Sets the length of the animation in seconds (its keys may end "
     "earlier or later)."},
    {"AnimationEffector",
     "A key-frame effector: hung under an entity (its target), it writes key values into the "
     "target's position, angle, opacity or scale as its time runs; made paused."},
    {"AnimationEffector()",
     "Makes an effector that the script owns; it is not in the entity list, so the engine does "
     "not run it (use `CreateAnimationEffector()` for one that runs)."},
    {"AnimationEffector:AttachTo(target)", "Hangs the effector under the entity it is to change."},
    {"AnimationEffector:SetMode(mode)",
     "How it plays, a sum of bits: 1 backwards, 2 once (the default), 4 loop, 8 back "
     "and forth (reads 9 while going back)."},
    {"AnimationEffector:SetKey(track, time, value)",
     "Sets the value of a " LUMARIS_TRACKS " at a time in seconds; a key "
     "at the same time is replaced; the animation time grows to the "
     "latest key; another track or a NaN is ignored."},
    {"AnimationEffector:Play()",
     "Writes the first keys (the last ones when playing backwards) and starts; needs a target."},
    {"AnimationEffector:Resume()", "Goes on from the current time; needs a target."},
    {"AnimationEffector:Stop()", "Pauses the effector."},
    {"AnimationEffector:Go()", "Unpauses the effector without going back to the start."},
    {"AnimationEffector:IsPaused()",
     "True while paused: made paused, stopped, or ended (a play once stops at its end)."},
    {"AnimationEffector:Destroy()", "Destroys the effector (deleted at the next frame)."},
    {"AnimationEffector:SetLifeTime(start, finish)",
     "Shows the target only while the current time is within start.."
     "finish seconds and hides it outside; raises the animation time "
     "to `finish`."},
    {"AnimationEffector:GetAnimationTime()", "The length of the animation in seconds."},
    {"AnimationEffector:SetAnimationTime(time)", "Sets the length of the animation in seconds."},
    {"AnimationEffector:PlayAt(delay)", "As `Play`, with the time starting to run after `delay` seconds."},
    {"AnimationEffector:SetToStart()", "Writes every track's first key, goes to time 0 and pauses."},
    {"AnimationEffector:SetToFinish()", "Writes every track's last key, goes to the end and pauses."},
    {"AnimationEffector:EraseAllKeys()", "Removes every key of every track (the animation time stays)."},
    {"AnimationEffector:SetCurrentTime(time)", "Sets the current time in seconds without writing any value."},
    {"AnimationEffector:IsSmoothMode(track)",
     "True when the track (1..7) interpolates between keys; false also for "
     "another number."},
    {"AnimationEffector:SetSmoothMode(track, smooth)",
     "true: the track (1..7) slides between keys (the default); false: "
     "it holds each key's value until the next key."},
    {"AnimationEffector:IsDestroysOnEnd()", "True when it destroys itself at its end."},
    {"AnimationEffector:SetDestroysOnEnd(destroys)", "true: it destroys itself when a play once reaches its end."},
    {"AnimationEffector:SetKeysMode(mode)",
     "1: the x and y keys are screen positions; 0 (the default): positions "
     "relative to the target's parent."},
};
#undef LUMARIS_TRACKS

// The ScriptOwnedRef holder on AnimationEffector goes with its docs, which say a script-built one
// belongs to the script. Stop, Go, IsPaused and Destroy are bound again on this class from
// CEntity's members and wrappers.
void RegisterAnimationEffectors(lua_State* L) {
  module(L)[
      class_<CAnimationEffector, bases<CEntity>>("SOLVAnimationEffector")
          .def("SetAnimationTime", &CAnimationEffector::SetAnimationTime),
      class_<CAnimationEffectorEx, bases<CAnimationEffector>, Orrery::ScriptOwnedRef<CAnimationEffectorEx>>(
          "AnimationEffector")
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
  script::Describe(kEffectorDocs);
}

// These texts cover both AttachTo forms and CreateAnimationEffector, which the same module call
// below binds.
const script::SDoc kAutoRegEffectorDocs[] = {
    {"AutoRegAnimationEffector", "A key-frame effector that the engine runs every frame (see `AnimationEffector`)."},
    {"AutoRegAnimationEffector()", "Makes an effector in the entity list, which owns it; paused and without a target."},
    {"AutoRegAnimationEffector:AttachTo(target)",
     "Hangs the effector under an entity, or under the entity of that full "
     "name (\"parent.child\"; none: a Warning row, nothing changes)."},
    {"AutoRegAnimationEffector:Detach()", "Takes the effector from its target; it keeps its keys."},
    {"CreateAnimationEffector()",
     "Makes an `AutoRegAnimationEffector`: hang it under a target with `AttachTo`, set keys, "
     "then `Play`."},
};

// Both AttachTo wrappers share one name; luabind picks one by whether the argument converts to an
// entity or to a string.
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
  script::Describe(kAutoRegEffectorDocs);
}

// ---------------------------------------------------------------------------
// Mouse holder

// Moving the holder moves the system's pointer to whole pixels: a position that
// is no number (NaN, infinite, huge) is the script's error, not a pointer
// warped to nowhere. The numbers come as the script gave them (doubles).
void Holder_SetX(Orrery::CMouseHolder& h, double x) {
  // Each setter checks just the coordinate it changes before the float cast; SetX leaves y as it
  // is, and SetY leaves x.
  script::RequirePixelArguments("MouseHolder:SetX", {x});
  h.SetX(static_cast<float>(x));
}
void Holder_SetY(Orrery::CMouseHolder& h, double y) {
  script::RequirePixelArguments("MouseHolder:SetY", {y});
  h.SetY(static_cast<float>(y));
}
void Holder_SetXY(Orrery::CMouseHolder& h, double x, double y) {
  script::RequirePixelArguments("MouseHolder:SetXY", {x, y});
  h.SetXY(static_cast<float>(x), static_cast<float>(y));
}

const script::SDoc kMouseHolderDocs[] = {
    {"CMouseHolder",
     "The invisible entity that follows the mouse (the global `MouseHolder`): attach an entity to it to "
     "drag it; moving it moves the pointer."},
    {"CMouseHolder:SetX(x)",
     "Moves the holder and the pointer to x in screen pixels (whole pixels); a NaN, infinite or huge x is an "
     "error."},
    {"CMouseHolder:SetY(y)",
     "Moves the holder and the pointer to y in screen pixels (whole pixels); a NaN, infinite or huge y is an "
     "error."},
    {"CMouseHolder:SetXY(x, y)",
     "Moves the holder and the pointer to (x, y) in screen pixels (whole pixels); a NaN, infinite or huge "
     "position is an error."},
};

void RegisterMouseHolder(lua_State* L) {
  // luabind finds the holder's own class from its run-time type, so a holder
  // handed out as a plain entity is still seen as a "CMouseHolder".
  module(L)[class_<Orrery::CMouseHolder, bases<CEntity>>("CMouseHolder")
                .def("SetX", &Holder_SetX)
                .def("SetY", &Holder_SetY)
                .def("SetXY", &Holder_SetXY)];
  script::Describe(kMouseHolderDocs);
}

// ---------------------------------------------------------------------------
// Developer console

using Orrery::CConsole;
// Log has a text and a number form in C++; a wrapper for each lets luabind choose by the Lua
// value's type.
void Console_LogText(CConsole& c, const std::string& text) { c.Log(text); }
// Numbers arrive as double; per the docs they print with 9 significant digits.
void Console_LogNumber(CConsole& c, double number) { c.Log(number); }
void Console_BlockExecution(CConsole& c) { c.BlockExecution(); }
void Console_RegisterCommand(CConsole& c, const std::string& name) { c.RegisterCommand(name); }
// The path goes to the console unchanged; false when the file cannot be opened.
bool Console_RunFile(CConsole& c, const std::string& path) { return c.RunFile(path); }
void Console_ClearHistory(CConsole& c) { c.ClearHistory(); }
bool Console_IsVisible(const CConsole& c) { return c.IsVisible(); }
void Console_SetHeight(CConsole& c, double height) {
  // Heights are pixel counts: negative and non-numbers are 0, huge ones capped.
  c.SetHeight(height > 0.0 ? (height < 1e6 ? static_cast<unsigned>(height) : 1000000u) : 0u);
}
// Forwarded as is; the docs state it always reads 0.
float Console_ElapsedTime(const CConsole& c) { return c.ElapsedTime(); }

const script::SDoc kConsoleDocs[] = {
    {"Console",
     "The developer console (the global `Console`), opened with the ` key when `CheatsEnabled` is set in "
     "app.ini; lines typed into it go to `ProcessConsoleCommand`. While it is shown it takes the whole "
     "keyboard, the ` that closes it included: the game sees no key, character or text (the mouse stays "
     "the game's)."},
    {"Console:Log(value)", "Adds a line to the console's output: a string, or a number (9 significant digits)."},
    {"Console:BlockExecution()",
     "Shows where the calling script stands and runs frames until \"y\" is typed; does not "
     "wait while the console is hidden."},
    {"Console:RegisterCommand(name)", "Adds a command name for Tab completion (each name once)."},
    {"Console:RunFile(path)",
     "Runs a file of console lines (empty lines and lines starting with \";\" skipped); false "
     "when it cannot be opened."},
    {"Console:ClearHistory()",
     "Empties the history of typed lines (ConsoleHistory.txt is written when the game ends)."},
    {"Console:IsVisible()", "True while the console is shown."},
    {"Console:SetHeight(height)",
     "Sets the distance from the top of the screen to the input line, in pixels (negative "
     "is 0)."},
    {"Console:ElapsedTime()", "Always 0."},
};

// No constructor is bound, so scripts reach a console only through the Console global that
// PublishConsole sets.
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
  script::Describe(kConsoleDocs);
}

// ---------------------------------------------------------------------------
// Keyboard and mouse-button state of the current frame

LUX* Platform() {
  // The engine's platform interface, or null before there is an engine; the input functions below
  // then give their nothing-pressed value.
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}
bool Input_GetKeyState(int key) {
  LUX* lux = Platform();
  // No platform: the key reads as up. The key number goes to the platform unchecked.
  return lux && lux->Input_GetKeyState(key);
}
bool Input_KeyDown(int key) {
  LUX* lux = Platform();
  // No platform: no key went down this frame.
  return lux && lux->Input_KeyDown(key);
}
int Input_GetKey() {
  LUX* lux = Platform();
  // 0 stands both for no platform and for no key pressed, so a script cannot tell the two apart.
  return lux ? lux->Input_GetKey() : 0;
}

luxVector GetMousePos() { return Orrery::GetMousePosVector(); }
float GetRandomFloat(float min, float max) {
  float value = 0.0f;
  // Takes a fresh platform reference for each call and releases it right after. If none can be
  // made the result is 0.0, even when 0 lies outside min..max.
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
  // A missing engine or resource manager gives a null pointer, which the script sees as nil, the
  // same as an undeclared name.
  return resources ? resources->FindAnimation(name) : nullptr;
}

// Fixed answers: scripts always see a customer build without debug mode.
bool IsDebugMode() { return false; }
bool IsBuildForCustomerMode() { return true; }

// Keys are Windows virtual-key numbers (the reference lists them).
const script::SDoc kInputDocs[] = {
    {"Input_GetKeyState(key)",
     "True while the key (a virtual-key number; 1, 2, 4 the mouse buttons) is held down. A key the developer "
     "console took (held or pressed while it was shown) reads false until it is let go; mouse buttons stay."},
    {"Input_KeyDown(key)",
     "True in the frame in which the key (virtual-key number 0..255) went down; no key while the developer "
     "console is shown (it takes them; mouse buttons 1, 2, 4 stay)."},
    {"Input_GetKey()",
     "The virtual-key number of the last key pressed in this frame; 0 for none (and for keys typed into the "
     "developer console)."},
    {"GetMousePos()", "The mouse position in pixels of the game screen, as a `Vector`."},
    {"GetRandomFloat(min, max)", "A random number from min to max, both included."},
    {"GetAnimation(name)",
     "The `Animation` that the resource script declares under the name, loaded on first use; nil "
     "when none is declared."},
    {"IsDebugMode()", "Always false."},
    {"IsBuildForCustomerMode()", "Always true."},
};

// Bound as global functions, not methods; each looks the engine up again on every call.
void RegisterInputFunctions(lua_State* L) {
  module(L)[def("Input_GetKeyState", &Input_GetKeyState), def("Input_KeyDown", &Input_KeyDown),
            def("Input_GetKey", &Input_GetKey), def("GetMousePos", &GetMousePos),
            def("GetRandomFloat", &GetRandomFloat), def("GetAnimation", &GetAnimation),
            def("IsDebugMode", &IsDebugMode), def("IsBuildForCustomerMode", &IsBuildForCustomerMode)];
  script::Describe(kInputDocs);
}

// ---------------------------------------------------------------------------
// Script utilities: splines, the sprite point test, tool lists

void Script_MakePositionKeysBySpline(CAnimationEffector& effector, const luxVector& start,
                                     const luxVector& startControl, const luxVector& end, const luxVector& endControl,
                                     int steps, float duration, float startTime) {
  // On failure the message is built from the step count alone: a negative count reads "is
  // negative" and any other "is above" the limit, e.g. -1, or 20000 with the documented limit of
  // 10000. std::invalid_argument reaches the script as a Lua error.
  if (!Orrery::MakePositionKeysBySpline(effector, start, startControl, end, endControl, steps, duration, startTime))
    throw std::invalid_argument("MakePositionKeysBySpline: the step count " + std::to_string(steps) +
                                (steps < 0 ? " is negative" : " is above " + std::to_string(Orrery::kMaxSplineSteps)));
}

// "TestSpritePoint"(sprite, Vector): the same test with the point as a vector.
bool Script_TestSpritePointAt(const luxSprite& sprite, const luxVector& point) {
  // Forwards the components to the x, y form, so both script forms run one test.
  return Orrery::TestSpritePoint(sprite, point.x, point.y);
}

// A copy of the list the engine keeps for the folder: the script's own, which
// outlives the engine's cache (a list's "get" copies each record too).
Orrery::ToolInfoList Script_ParseTools(const std::string& folder) { return Orrery::ParseToolsDirectory(folder); }
// The form that takes the icon name endings; the docs give InvIcon and WndIcon for the plain form.
Orrery::ToolInfoList Script_ParseToolsNamed(const std::string& folder, const std::string& inventoryIcon,
                                            const std::string& windowIcon) {
  return Orrery::ParseToolsDirectory(folder, inventoryIcon, windowIcon);
}

Orrery::SToolInfo ToolList_Get(const Orrery::ToolInfoList& list, int index) {
  // The sign is tested first, so the size_t cast only sees a non-negative index and cannot wrap.
  // The size is printed as long long so an empty list reads 0..-1; index 3 on a list of 2 reads
  // "outside 0..1".
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range("vector_tool_info:get index " + std::to_string(index) + " outside 0.." +
                            std::to_string(static_cast<long long>(list.size()) - 1));
  // Returned by value: the script holds its own copy of the record, and editing its fields leaves
  // the list unchanged.
  return list[static_cast<size_t>(index)];
}
int ToolList_Size(const Orrery::ToolInfoList& list) { return static_cast<int>(list.size()); }

const script::SDoc kUtilityDocs[] = {
    {"ToolInfo", "A tool found by `ParseToolsDirectory`: its name and the paths of its icons."},
    {"ToolInfo()", "Makes an empty tool record."},
    {"ToolInfo.toolName", "The tool folder's name without its extension."},
    {"ToolInfo.toolInvPath", "The path of its inventory icon (a file whose name ends with InvIcon, or the key given)."},
    {"ToolInfo.toolWindowPath", "The path of its window icon (a file whose name ends with WndIcon, or the key given)."},
    {"vector_tool_info", "The list of tools that `ParseToolsDirectory` returns."},
    {"vector_tool_info:get(index)",
     "The script's own copy of the tool at the index, from 0 to size() - 1; another index is an error."},
    {"vector_tool_info:size()", "The number of tools."},
    {"MakePositionKeysBySpline(effector, start, startControl, finish, finishControl, steps, duration, startTime)",
     "Sets x and y keys (tracks 1 and 2) that move the target along a curve from `start` (leaving towards "
     "`startControl`) to `finish` (arriving from `finishControl`): steps + 1 keys from startTime to startTime + "
     "duration seconds; a negative step count or one above 10000 is an error."},
    {"TestSpritePoint(sprite, x, y)",
     "True when the picture is opaque at (x, y) pixels from its hot spot, as it is drawn (flips included); false "
     "outside it or for a picture without an alpha copy."},
    {"TestSpritePoint(sprite, point)", "The same test with the point as a `Vector`."},
    {"ParseToolsDirectory(folder)",
     "The tools of a folder: each subfolder holding an inventory and a window icon (files whose names without "
     "extension end with InvIcon and WndIcon, any letter case) is one tool; read once per folder name, later calls "
     "give the same tools; each call gives a list of its own; a folder that is missing or cannot be read is an error "
     "(see \"Files and folders\")."},
    {"ParseToolsDirectory(folder, inventoryKey, windowKey)",
     "As `ParseToolsDirectory(folder)`, with the endings of the inventory and window icons' names given."},
};

// TestSpritePoint and ParseToolsDirectory are each bound twice under one name; luabind picks by
// the arguments: a sprite with x and y or with a Vector, and a folder alone or with two keys.
void RegisterScriptUtilities(lua_State* L) {
  using Orrery::SToolInfo;
  // ToolInfo has a constructor and read-write fields, so scripts can build and fill records
  // themselves; vector_tool_info has no constructor and comes only from ParseToolsDirectory.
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
  script::Describe(kUtilityDocs);
}

// ---------------------------------------------------------------------------
// Geometry records: "Vector" and "Rect" (copied by value between C++ and Lua)

float Vector_Angle(const luxVector& v) { return v.Angle(); }
// "Angle"(nil) is the vector's own direction, "Angle"(w) the signed angle to w.
float Vector_AngleTo(const luxVector& v, const luabind::object& other) {
  // nil is tested before the cast, so Angle(nil) gives the vector's own direction rather than the
  // error below.
  if (luabind::type(other) == LUA_TNIL) return v.Angle();
  // object_cast_nothrow gives an empty optional instead of throwing, so any value that is not a
  // Vector falls through to the error with this function's message.
  if (boost::optional<luxVector> to = luabind::object_cast_nothrow<luxVector>(other)) return v.Angle(*to);
  throw std::invalid_argument("Vector:Angle: the argument must be a Vector or nil");
}
// Rotates the script's vector in place; the result is that same script object
// (return_reference_to), so `v:Rotate(a)` is `v`, turned.
luxVector& Vector_Rotate(luxVector& v, float angle) { return v.Rotate(angle); }

const script::SDoc kGeometryDocs[] = {
    {"Vector", "A 2D vector or point (x, y) of numbers, copied by value."},
    {"Vector()", "The vector (0, 0)."},
    {"Vector(x, y)", "The vector (x, y)."},
    {"Vector.x", "Its x component."},
    {"Vector.y", "Its y component."},
    {"Vector:Length()", "Its length, the square root of x² + y²."},
    {"Vector:Rotate(angle)",
     "Turns the vector itself by `angle` radians (clockwise on the screen) and returns it (not a copy)."},
    {"Vector:Angle()", "Its direction in radians, atan2(y, x)."},
    {"Vector:Angle(other)", "The signed angle in radians from this vector to `other`; with nil its own direction."},
    {"Vector:__unm()", "The vector pointing the other way."},
    {"Vector:__add(b)", "The sum of the two vectors."},
    {"Vector:__sub(b)", "The difference of the two vectors."},
    {"Vector:__mul(b)", "The vector times a number."},
    {"Vector:__div(b)", "The vector divided by a number."},
    {"Vector:__eq(b)", "True when both components are exactly equal."},
    {"Rect", "An axis-aligned rectangle from its top-left corner (x1, y1) to its bottom-right corner (x2, y2)."},
    {"Rect()", "An empty rectangle (all corners 0)."},
    {"Rect(x1, y1, x2, y2)", "The rectangle from (x1, y1) to (x2, y2)."},
    {"Rect.x1", "The left edge."},
    {"Rect.y1", "The top edge."},
    {"Rect.x2", "The right edge."},
    {"Rect.y2", "The bottom edge."},
};

void RegisterGeometryRecords(lua_State* L) {
  // Angle is bound twice: with no argument it calls Vector_Angle, with one Vector_AngleTo. The
  // operators come from luabind's self expressions; * and / are bound only with a number on the
  // right.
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
  script::Describe(kGeometryDocs);
}

// The system-folder extras: wallpapers, screen savers, bonus files.
void SaveIntoDocuments(const std::string& source, const std::string& name) {
  // Each wrapper fixes the target folder, so scripts pass only the source file and the new name;
  // per the docs, a name with a folder in it is refused with a log row.
  Orrery::SaveResourceIntoUserFolder(Orrery::EBonusFolder::Documents, source, name);
}
void SaveIntoMusic(const std::string& source, const std::string& name) {
  Orrery::SaveResourceIntoUserFolder(Orrery::EBonusFolder::Music, source, name);
}
void SaveIntoPictures(const std::string& source, const std::string& name) {
  Orrery::SaveResourceIntoUserFolder(Orrery::EBonusFolder::Pictures, source, name);
}

const script::SDoc kExtrasDocs[] = {
    {"SetSystemWallpaper(prefix)",
     "Sets the game folder's picture prefix + \"-1024x768.bmp\", \"-800x600.bmp\", "
     "\"-1280x960.bmp\" (4:3 screens of width 1024, less, more) or \"-1280x800.bmp\" "
     "(other shapes) as the desktop wallpaper."},
    {"SetSystemWallpaper(picture1024, pictureNarrow, pictureWide, pictureOther)",
     "Sets the game folder's picture for the screen's shape (4:3 of width 1024, less, more; other shapes) as the "
     "desktop wallpaper."},
    {"SetSystemWallpaper(picture43, pictureOther)",
     "Converts the picture for the screen's shape (4:3 or other) into a "
     "BMP in the Documents folder and sets it as the desktop wallpaper; "
     "false when neither exists, it does not load or cannot be written."},
    {"SetSystemScreenSaver(file)", "Screen savers cannot be installed on this system: a log row, nothing else."},
    {"SaveResourceIntoMyDocumetsFolder(source, name)",
     "Copies a file of the game folder into the player's Documents "
     "folder under `name`, replacing a file of that name; a name with "
     "a folder in it is refused with a log row."},
    {"SaveResourceIntoMyMusicFolder(source, name)", "As `SaveResourceIntoMyDocumetsFolder`, into the Music folder."},
    {"SaveResourceIntoMyPicturesFolder(source, name)",
     "As `SaveResourceIntoMyDocumetsFolder`, into the Pictures folder."},
};

void RegisterSystemExtras(lua_State* L) {
  using namespace luabind;
  using S = const std::string&;
  // SetSystemWallpaper has three C++ overloads; each static_cast picks one by its signature,
  // because def needs a single function pointer. Scripts then choose among them by argument count:
  // one, two or four strings.
  module(L)[def("SetSystemWallpaper", static_cast<void (*)(S)>(&Orrery::SetSystemWallpaper)),
            def("SetSystemWallpaper", static_cast<void (*)(S, S, S, S)>(&Orrery::SetSystemWallpaper)),
            def("SetSystemWallpaper", static_cast<bool (*)(S, S)>(&Orrery::SetSystemWallpaper)),
            def("SetSystemScreenSaver", &Orrery::SetSystemScreenSaver),
            def("SaveResourceIntoMyDocumetsFolder", &SaveIntoDocuments),
            def("SaveResourceIntoMyMusicFolder", &SaveIntoMusic),
            def("SaveResourceIntoMyPicturesFolder", &SaveIntoPictures)];
  script::Describe(kExtrasDocs);
}

}  // namespace

void RegisterEntityBindings(lua_State* L) {
  // CEntity is registered before the classes that name it in bases<>, and AnimationEffector before
  // AutoRegAnimationEffector, because luabind needs a base class registered before a class that
  // derives from it.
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

// The single entry point for every framework script name: the entity engine's groups first, then
// the visual, game-object geometry and audio functions.
void RegisterFrameworkBindings(lua_State* L) {
  RegisterEntityBindings(L);
  RegisterVisualBindings(L);
  RegisterGameObjectGeometryFunctions(L);
  RegisterAudioFunctions(L);
}

// Publishes the given console as the Lua global Console, the object the Console methods bound
// above are called on.
void Orrery::PublishConsole(CConsole* console) { CScriptHost::Instance().SetGlobal("Console", console); }

void Orrery::PublishMouseHolder() {
  // The global is the holder's single instance, so every script moves the same holder and pointer.
  CScriptHost::Instance().SetGlobal("MouseHolder", Orrery::CMouseHolder::Instance());
}
