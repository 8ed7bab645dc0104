// Script surface of the visual entities: the picture class "CAnimation" with its
// creators and the colour functions, the sprite entity "Sprite" and the
// animation entity "AnimEntity". All luabind code of the visual entities lives
// here (one translation unit keeps the build light).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <luabind/adopt_policy.hpp>
#include <luabind/out_value_policy.hpp>

#include "script/CheckedPointer.h"
#include "script/FastMethods.h"
#include "script/ScriptDocs.h"
#include "script/ScriptIntegers.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptNumbers.h"

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/AnimExEntity.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/CompositionScriptObject.h"
#include "Orrery/Engine/CompositionSequence.h"
#include "Orrery/Engine/FramesEffector.h"
#include "Orrery/Engine/Mask.h"
#include "Orrery/Engine/Mesh.h"
#include "Orrery/Engine/ParticleSystemEntity.h"
#include "Orrery/Engine/SpriteExEntity.h"
#include "framework/Entity.h"
#include "framework/bindings/FrameworkBindings.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/files/TextConvert.h"

using namespace luabind;
using Orrery::CAnimation;
using Orrery::CAnimExEntity;
using Orrery::CSpriteExEntity;
using SOLVFramework::CEntity;

namespace {

// ---------------------------------------------------------------------------
// Pictures

CAnimation* CreateEmptyAnimation(int width, int height) { return CAnimation::CreateEmpty(width, height); }
// Forwards the file name. The result is bound without an adopt policy, so the script's value does
// not take ownership of the new picture. That differs from the meshes, masks and composition
// objects further down, which are bound with adopt.
CAnimation* CreateAnimationByTextureName(const std::string& name) { return CAnimation::CreateByTextureName(name); }
// Clone takes a reference, so a nil argument has to be stopped before the dereference. The
// std::runtime_error reaches the script as a Lua error, since luabind turns exceptions thrown by
// bound functions into errors. The message names the script function.
CAnimation* CloneAnimation(CAnimation* source) {
  if (!source) throw std::runtime_error("CloneAnimation: no picture given");
  return CAnimation::Clone(*source);
}

// A nil sprite is skipped without parsing the text. Otherwise ParseColorString turns the
// "0xAARRGGBB" string into the packed colour, and SetVertexColor stores it.
void SetSpriteColor(luxSprite* sprite, const std::string& text) {
  if (sprite) sprite->SetVertexColor(ParseColorString(text), -1);
}
// Reads only the colour at index 0. A nil sprite formats the number 0, so the script gets
// "0x00000000" rather than an error.
std::string GetSpriteColorStr(luxSprite* sprite) { return FormatHex32(sprite ? sprite->GetColor(0) : 0u); }

// Thin adapter so that CAnimation::SetMask can be bound without naming one of its overloads. A
// single texture name covers the whole picture file.
void Picture_SetMask(CAnimation& a, const std::string& name) { a.SetMask(name); }
// The six-argument form of the Lua "SetMask". luabind chooses between this and Picture_SetMask by
// argument count: 2 with self, or 6 with self.
void Picture_SetMaskRect(CAnimation& a, const std::string& name, float x, float y, float w, float h) {
  a.SetMask(name, x, y, w, h);
}

// Texture numbers come from scripts (script/ScriptNumbers.h): one out of range
// is the script's error; an in-range number the resource manager does not hold
// is refused with a Warning and `owner` keeps its texture (the number is
// compared, never used); a texture it holds comes back as a handle to hold.
Orrery::CResourceManager::TextureHandle HeldTexture(double number, const char* owner) {
  // The context string is "SetTexture" for both pictures and meshes. Errors from either caller
  // read the same, and `owner` is the only thing that tells them apart in the Warning below.
  const luxTexture* texture = script::TextureFromNumber(number, "SetTexture");
  // Looks the texture up among those the resource manager holds. An empty handle means it is not
  // one of them. A texture it holds comes back as a handle that keeps it loaded while a copy of
  // the handle exists.
  Orrery::CResourceManager::TextureHandle handle = Orrery::CResourceManager::Instance()->FindTextureHandle(texture);
  // Only logs. The caller still checks IsEmpty itself and leaves its object unchanged, so a
  // refused number costs one Warning row and nothing else.
  if (handle.IsEmpty())
    CGameLog::Instance().Warning(std::string("(SetTexture) The texture is not one the resource manager holds; the ") +
                                 owner + " keeps its texture.");
  // Returned whether empty or not. Each caller must check IsEmpty before passing the handle on.
  return handle;
}

// Number form of the Lua "CAnimation:SetTexture". The number comes in as a double because Lua
// numbers are doubles, and HeldTexture does the range check and the lookup.
void Picture_SetTexture(CAnimation& a, double number) {
  // `owner` "picture" makes the Warning read "the picture keeps its texture".
  Orrery::CResourceManager::TextureHandle handle = HeldTexture(number, "picture");
  // The picture is passed the held handle, not the raw pointer, so it keeps the texture loaded.
  // With an empty handle nothing changes, and the old texture stays drawn.
  if (!handle.IsEmpty()) a.SetHeldTexture(handle);
}

// Signature and text pairs for the script documentation. Each table is handed to script::Describe
// right after its classes and functions are registered, so every Lua name bound here should have a
// row with the same spelling.
const script::SDoc kPictureDocs[] = {
    {"CAnimation",
     "A picture over a texture that it keeps loaded (with frames, hot spot, colour and an optional mask "
     "texture): what game objects, sliders, meshes and videos show."},
    {"CAnimation:SetMask(texture)",
     "Uses the whole picture file `texture` as the mask (the second texture, placed with "
     "the `spr` mask methods), replacing an earlier mask."},
    {"CAnimation:SetMask(texture, x, y, w, h)",
     "Uses the rectangle (x, y, w, h) in texels of the picture file "
     "`texture` as the mask."},
    {"CAnimation:DeleteMask()", "Removes the mask and lets its texture go."},
    {"CAnimation:SetTexture(texture)",
     "Draws another texture (a number from `GetTexture`) and keeps it loaded; a "
     "number the engine does not hold changes nothing (Warning row)."},
    {"CreateEmptyAnimation(width, height)",
     "A still picture over a new blank texture of width x height pixels, hot "
     "spot in its middle; over 2048 on a side gives a Warning row."},
    {"CreateAnimationByTextureName(file)",
     "A still picture of the whole picture file, hot spot in its middle; a file "
     "that does not load gives a picture of size 0 that draws nothing."},
    {"CloneAnimation(picture)",
     "A new still picture of the whole texture of `picture` (nothing else is copied); nil "
     "is an error."},
    {"SetSpriteColor(sprite, color)",
     "Sets the four corner colours of a sprite or picture from a colour string "
     "(\"0xAARRGGBB\"); nil does nothing."},
    {"GetSpriteColorStr(sprite)",
     "The colour of the sprite's top-left corner as \"0xAARRGGBB\" (upper-case); "
     "\"0x00000000\" for nil."},
};

// Naming luxAnimation as the base class lets a CAnimation in Lua also answer the methods bound for
// luxAnimation. Values typed luxAnimation* elsewhere, such as AnimEntity:GetAnimation, can then be
// CAnimations under luabind's class lookup.
void RegisterPictures(lua_State* L) {
  // module(L) with no name puts classes and functions in Lua's global table. Each Register
  // function below adds its own group there.
  module(L)[
      class_<CAnimation, luxAnimation>("CAnimation")
          .def("SetMask", &Picture_SetMask)
          .def("SetMask", &Picture_SetMaskRect)
          .def("DeleteMask", &CAnimation::DeleteMask)
          .def("SetTexture", &Picture_SetTexture),
      def("CreateEmptyAnimation", &CreateEmptyAnimation),
      def("CreateAnimationByTextureName", &CreateAnimationByTextureName),
      def("CloneAnimation", &CloneAnimation),
      def("SetSpriteColor", &SetSpriteColor),
      def("GetSpriteColorStr", &GetSpriteColorStr)];
  // Runs after the module block, so the documentation is recorded only once the bindings above
  // have been made.
  script::Describe(kPictureDocs);
}

// ---------------------------------------------------------------------------
// Sprite and animation entities

void Entity_AttachTo(CEntity& self, CEntity* parent) {
  // AttachTo reports a cycle, where the entity would hang under itself or a descendant, by
  // returning false. The throw turns that into a Lua error so the script sees the failure instead
  // of an unchanged tree.
  if (!self.AttachTo(parent))
    throw std::runtime_error("AttachTo: an entity cannot be attached to itself or to one of its descendants");
}

// Adapter so the string overload of CSpriteExEntity::SetSprite is the one bound.
void Sprite_SetSprite(CSpriteExEntity& e, const std::string& name) { e.SetSprite(name); }
// Colours are 32-bit ARGB numbers; NaN, infinite and out-of-range numbers are script errors.
void Sprite_SetColorNumber(CSpriteExEntity& e, double color) {
  // The Lua number is converted through IntegerArgument rather than a plain cast. 4278255360
  // (0xFF00FF00) fits in uint32_t and passes. 4294967296 is one past the largest uint32_t, so it
  // is a script error, not a colour that wraps to 0.
  e.SetColor(script::IntegerArgument<uint32_t>(color, "Sprite:SetColor", 1));
}
// A luxRect here holds x, y, width and height in its x1, y1, x2 and y2 fields, as the docs below
// describe.
void Sprite_SetTextureRect(CSpriteExEntity& e, const luxRect& rect) {
  // All four values go through the pixel check before the sprite is touched, so a rejected
  // rectangle reaches the script as an error and leaves the shown part as it was.
  script::RequirePixelArguments("Sprite:SetTextureRect", {rect.x1, rect.y1, rect.x2, rect.y2});
  e.SetTextureRect(rect);
}
// Second "SetColor" overload. Both take self plus one argument, so luabind picks by the Lua type:
// a number goes to Sprite_SetColorNumber and a string comes here, setting the picture's own corner
// colours.
void Sprite_SetColorText(CSpriteExEntity& e, const std::string& text) { e.SetColor(text); }

// AnimEntity binds only the string form of "SetColor". A number argument from a script matches no
// overload.
void Anim_SetColor(CAnimExEntity& e, const std::string& text) { e.SetColor(text); }
// Returned as a raw pointer with no adopt policy, so the entity keeps the animation. A null
// pointer reaches Lua as nil.
luxAnimation* Anim_GetAnimation(const CAnimExEntity& e) { return e.GetAnimation(); }

// Documentation for both entity classes. It includes the Lua-only aliases SetXY and SetZ, which
// are bound to the same members as SetPosXY and SetPosZ.
const script::SDoc kVisualEntityDocs[] = {
    {"Sprite",
     "An entity that draws one still picture at its position (its hot spot there), turned, scaled and faded "
     "with it."},
    {"Sprite()",
     "Makes a sprite entity owned by the script and not in the engine: place it with a screen's "
     "`AttachElement` (use `CreateSpriteEntity()` for one the engine draws)."},
    {"Sprite:AttachTo(parent)",
     "Hangs the sprite under another entity (nil changes nothing); under itself or its own "
     "child is an error."},
    {"Sprite:SetSprite(texture)",
     "Shows the whole picture of a Texture declared in the resource script or of a "
     "picture file, hot spot in its middle; \"\" shows nothing; a name that does not "
     "load gives a picture of size 0 and a Warning row (a Sprite's name is not a "
     "Texture's: the row says what the name is)."},
    {"Sprite:SetHotSpot(x, y)",
     "Sets the point of the picture, in its pixels from its top-left corner, that lies at "
     "the entity's position (default: the middle)."},
    {"Sprite:GetTextureRect()",
     "The part of the texture shown, as a `Rect` of x1 = x, y1 = y, x2 = width, y2 = height "
     "in texels."},
    {"Sprite:SetTextureRect(rect)",
     "Shows the part of the texture at (rect.x1, rect.y1) of rect.x2 by rect.y2 texels; a NaN, "
     "infinite or huge number is an error."},
    {"Sprite:SetColor(color)",
     "A number 0xAARRGGBB: the colour and opacity the picture is drawn with (its alpha times "
     "the entity's opacity; NaN, infinite or out of range is an error); a string \"0xAARRGGBB\" sets the picture's own "
     "corner colours, which drawing replaces by that colour."},
    {"CreateSpriteEntity()",
     "Makes a sprite entity in the engine, without a picture until `SetSprite`; drawn white "
     "and opaque."},
    {"AnimEntity", "An entity that plays and draws one frame animation of the resource script."},
    {"AnimEntity()",
     "Makes an animation entity owned by the script and not in the engine: place it with a screen's "
     "`AttachElement` (use `CreateAnimationEntity()` for one the engine runs)."},
    {"AnimEntity:SetAnimRef(name)",
     "Shows its own copy of the Animation declared in the resource script under the name; an unknown name leaves it "
     "without animation, with a Warning row saying what the name is instead."},
    {"AnimEntity:SetHotSpot(x, y)", "Sets the animation's hot spot, in its pixels from a frame's top-left corner."},
    {"AnimEntity:Play()", "Plays the animation from its first frame (its last when it runs backwards)."},
    {"AnimEntity:SetFrame(frame)", "Shows a frame, counted from 0 (taken modulo the frame count)."},
    {"AnimEntity:SetFlip(flipX, flipY, flipHotSpot)",
     "Mirrors the animation left-right and/or top-bottom; "
     "flipHotSpot mirrors its hot spot with it."},
    {"AnimEntity:SetXY(x, y)", "Sets the position relative to the parent, in pixels (as `SetPosXY`)."},
    {"AnimEntity:SetPosXY(x, y)", "Sets the position relative to the parent, in pixels."},
    {"AnimEntity:SetScaleXY(scaleX, scaleY)", "Sets the horizontal and vertical scale relative to the parent."},
    {"AnimEntity:SetZ(z)", "Sets the depth relative to the parent (as `SetPosZ`)."},
    {"AnimEntity:SetPosZ(z)", "Sets the depth relative to the parent: within a layer, smaller depths are drawn first."},
    {"AnimEntity:SetColor(color)",
     "Draws the animation in a colour string \"0xAARRGGBB\" (its alpha times the "
     "entity's opacity)."},
    {"AnimEntity:SetBlendMode(mode)",
     "The animation's blend bits: 1 colour added (else multiplied), 2 alpha blending "
     "(else additive), 4 depth written; 2 is the usual."},
    {"AnimEntity:SetMode(mode)",
     "How the animation plays, a sum of bits: 1 backwards, 2 ping-pong, 4 loop; it goes "
     "back to its first frame (last when backwards)."},
    {"AnimEntity:GetAnimation()", "The `Animation` it shows; nil when it has none."},
    {"CreateAnimationEntity()", "Makes an animation entity in the engine, without an animation until `SetAnimRef`."},
};

// The third class_ argument, ScriptOwnedRef, is the holder luabind keeps for objects that Lua
// creates with constructor<>(). That is what makes "Sprite()" and "AnimEntity()" objects owned by
// the script until a screen's AttachElement places them. The Create functions return engine-made
// entities without any adopt.
void RegisterEntities(lua_State* L) {
  module(L)[
      class_<CSpriteExEntity, bases<CEntity>, Orrery::ScriptOwnedRef<CSpriteExEntity>>("Sprite")
          .def(constructor<>())
          .def("AttachTo", &Entity_AttachTo)
          .def("SetSprite", &Sprite_SetSprite)
          .def("SetHotSpot", &CSpriteExEntity::SetHotSpot)
          .def("GetTextureRect", &CSpriteExEntity::GetTextureRect)
          .def("SetTextureRect", &Sprite_SetTextureRect)
          .def("SetColor", &Sprite_SetColorNumber)
          .def("SetColor", &Sprite_SetColorText),
      def("CreateSpriteEntity", &Orrery::CreateSpriteEntity),
      class_<CAnimExEntity, bases<CEntity>, Orrery::ScriptOwnedRef<CAnimExEntity>>("AnimEntity")
          .def(constructor<>())
          .def("SetAnimRef", &CAnimExEntity::SetAnimRef)
          .def("SetHotSpot", &CAnimExEntity::SetHotSpot)
          .def("Play", &CAnimExEntity::Play)
          .def("SetFrame", &CAnimExEntity::SetFrame)
          .def("SetFlip", &CAnimExEntity::SetFlip)
          .def("SetXY", &CAnimExEntity::SetPosXY)
          .def("SetPosXY", &CAnimExEntity::SetPosXY)
          .def("SetScaleXY", &CAnimExEntity::SetScaleXY)
          .def("SetZ", &CAnimExEntity::SetPosZ)
          .def("SetPosZ", &CAnimExEntity::SetPosZ)
          .def("SetColor", &Anim_SetColor)
          .def("SetBlendMode", &CAnimExEntity::SetBlendMode)
          .def("SetMode", &CAnimExEntity::SetMode)
          .def("GetAnimation", &Anim_GetAnimation),
      def("CreateAnimationEntity", &Orrery::CreateAnimationEntity)];
  // Entity documentation is recorded after the fast-method hookup.
  script::Describe(kVisualEntityDocs);
}

// ---------------------------------------------------------------------------
// Particle-system entity

using Orrery::CParticleSystemEntity;

// Adapter that gives GetParticleSystem a const free-function form. The result is not adopted, so
// the system stays the entity's, and a null pointer reaches Lua as nil.
luxParticleSystem* Particles_GetSystem(const CParticleSystemEntity& e) { return e.GetParticleSystem(); }

// Documentation of the particle entity. Its Lua names drop the "Set" that two of the bound C++
// members carry.
const script::SDoc kParticleEntityDocs[] = {
    {"CParticleSystemEntity",
     "An entity whose particle system emits from the entity's screen position and is drawn "
     "in its place; it starts firing at its first update."},
    {"CParticleSystemEntity()",
     "Makes an entity without a particle system, owned by the script and not in the engine: place it "
     "with a screen's `AttachElement`."},
    {"CParticleSystemEntity:GetParticleSystem()", "Its `luxParticleSystem` (still the entity's); nil without one."},
    {"CParticleSystemEntity:SetGeneration(on)",
     "true: the system fires; false: it stops emitting while the living "
     "particles go on; called before the first update, the first update "
     "does not fire."},
    {"CParticleSystemEntity:AffectedByEntityAngle(on)",
     "true: the entity's screen angle turns the direction of "
     "emission."},
    {"CParticleSystemEntity:AffectedByOpacity(on)",
     "true: the particles fade with the entity's screen opacity and "
     "hide with it."},
    {"CreateParticleSystemEntity(file, sprite)",
     "Makes a particle entity in the engine from a particle file (.psi) "
     "drawing each particle with the Sprite of that name declared in the "
     "resource script. A Particle declaration's name is not a file: a file "
     "that cannot be read or a sprite name that is no Sprite gives an entity "
     "that draws nothing and a Warning row saying what to give instead."},
};

// "AffectedByEntityAngle" and "AffectedByOpacity" are bound to the SetAffectedBy… members, so
// scripts call them without "Set". Renaming either side needs the doc rows changed with it.
void RegisterParticles(lua_State* L) {
  module(L)[
      class_<CParticleSystemEntity, bases<CEntity>, Orrery::ScriptOwnedRef<CParticleSystemEntity>>(
          "CParticleSystemEntity")
          .def(constructor<>())
          .def("GetParticleSystem", &Particles_GetSystem)
          .def("SetGeneration", &CParticleSystemEntity::SetGeneration)
          .def("AffectedByEntityAngle", &CParticleSystemEntity::SetAffectedByEntityAngle)
          .def("AffectedByOpacity", &CParticleSystemEntity::SetAffectedByOpacity),
      def("CreateParticleSystemEntity", &Orrery::CreateParticleSystemEntity)];
  // Records the particle documentation.
  script::Describe(kParticleEntityDocs);
}

// ---------------------------------------------------------------------------
// Compositions

using Orrery::CCompositionElement;
using Orrery::CCompositionSequence;

// Bound as "GetTexture" but returns the element's picture (a CAnimation), not a texture number.
// The picture is not adopted.
CAnimation* Element_GetTexture(const CCompositionElement& e) { return e.GetPicture(); }
// The effector stays the element's. Scripts set its keys through this pointer to move the element.
Orrery::CAnimationEffectorEx* Element_GetEffector(const CCompositionElement& e) { return e.GetEffector(); }
// Null, meaning no parent, reaches Lua as nil.
CCompositionElement* Element_GetParentElement(const CCompositionElement& e) { return e.GetParentElement(); }
// As with Entity_AttachTo, SetParentElement reports a cycle by returning false, and the throw
// makes it a Lua error.
void Element_SetParentElement(CCompositionElement& e, CCompositionElement* parent) {
  if (!e.SetParentElement(parent))
    throw std::runtime_error("SetParentElement: an element cannot hang under itself or its own child elements");
}
// Adapter over the element's SetVisible.
void Element_SetVisible(CCompositionElement& e, bool visible) { e.SetVisible(visible); }
// Same conversion as Sprite:SetColor. The number must fit uint32_t, so 0x80FFFFFF (2164260863) is
// accepted and a negative number is an error.
void Element_SetBlendColor(CCompositionElement& e, double color) {
  e.SetBlendColor(script::IntegerArgument<uint32_t>(color, "CompositionElement:SetBlendColor", 1));
}

// The clock steps a script asks for run through RunForScript: the end actions
// they reach run after the step, and nothing here touches `s` after it (an end
// action may have deleted it).
void Sequence_Play(CCompositionSequence& s) {
  // Every clock-moving call is wrapped in a lambda and run through RunForScript. The sequence is
  // captured by reference and the numbers by copy, so the wrapper itself holds no other state.
  CCompositionSequence::RunForScript([&s] { s.Play(); });
}
// `delay` is captured by copy, so the lambda does not depend on the argument's lifetime.
void Sequence_PlayWithDelay(CCompositionSequence& s, float delay) {
  CCompositionSequence::RunForScript([&s, delay] { s.PlayWithDelay(delay); });
}
// Resume goes through RunForScript like Play, since per the docs it can start the clock again from
// 0.
void Sequence_Resume(CCompositionSequence& s) {
  CCompositionSequence::RunForScript([&s] { s.Resume(); });
}
// One-argument "PlayFrom". luabind tells it from Sequence_PlayFromTo by argument count.
void Sequence_PlayFrom(CCompositionSequence& s, float from) {
  CCompositionSequence::RunForScript([&s, from] { s.PlayFrom(from); });
}
// Two-argument "PlayFrom", forwarding to the C++ PlayFrom overload that takes an end time.
void Sequence_PlayFromTo(CCompositionSequence& s, float from, float to) {
  CCompositionSequence::RunForScript([&s, from, to] { s.PlayFrom(from, to); });
}
// Number form of "Rewind". A Lua number selects this overload.
void Sequence_RewindTime(CCompositionSequence& s, float time) {
  CCompositionSequence::RunForScript([&s, time] { s.Rewind(time); });
}
// Boolean form of "Rewind". Both forms take self plus one argument, so luabind picks by Lua type:
// true or false lands here and calls the bool overload of CCompositionSequence::Rewind.
void Sequence_RewindEnd(CCompositionSequence& s, bool toEnd) {
  CCompositionSequence::RunForScript([&s, toEnd] { s.Rewind(toEnd); });
}
// Passes the raw pointer on, with no adopt policy. Taking the element over and refusing nil or an
// element already placed happen inside AddElement, as the docs describe.
void Sequence_AddElement(CCompositionSequence& s, CCompositionElement* e) { s.AddElement(e); }
// Forwards to RemoveElement, which per the docs also deletes the element. The script's value must
// not be used after this call.
void Sequence_RemoveElement(CCompositionSequence& s, CCompositionElement* e) { s.RemoveElement(e); }
// Global-function form of the end action: only the name is stored.
void Sequence_SetEndAction(CCompositionSequence& s, const std::string& name) { s.SetEndAction(name); }
// Object form of the end action. The luabind::object argument is the script's value, which may
// also be nil or false per the docs.
void Sequence_SetEndActionObject(CCompositionSequence& s, const std::string& name, const object& o) {
  // The Lua value is wrapped in a heap holder that the sequence takes over. The luabind::object
  // inside keeps a reference to the Lua value, so the script object stays alive as long as the
  // sequence keeps the holder.
  auto holder = std::make_unique<CCompositionSequence::SScriptObject>();
  holder->value = o;
  // Ownership of the holder moves into the sequence, so `holder` is empty after this line.
  s.SetEndAction(name, std::move(holder));
}

// Documentation of elements and sequences. The order rules for end actions that it states come
// from the RunForScript wrapping above.
const script::SDoc kCompositionDocs[] = {
    {"CompositionElement",
     "A picture in a composition sequence, moved, faded and shown by its own key-frame "
     "effector on the sequence's clock; the sequence updates and draws it."},
    {"CompositionElement:GetTexture()", "Its picture (`CAnimation`); nil when it has none."},
    {"CompositionElement:GetEffector()",
     "Its key-frame effector (`AnimationEffector`): set its keys and life time to "
     "move and show the element."},
    {"CompositionElement:GetParentElement()", "The element its transform hangs under; nil for none."},
    {"CompositionElement:SetParentElement(parent)",
     "Hangs its transform under another element: its position is then "
     "in that element's picture pixels; nil for none; under itself or "
     "its own child is an error."},
    {"CompositionElement:SetHotSpot(x, y)",
     "The point of its picture, in pixels from the top-left corner, that lies "
     "at its position (also the picture's hot spot)."},
    {"CompositionElement:GetHotX()", "Its hot spot's x."},
    {"CompositionElement:GetHotY()", "Its hot spot's y."},
    {"CompositionElement:SetVisible(visible)",
     "Shows or hides the element in its sequence (its effector's life time "
     "sets it again while it runs)."},
    {"CompositionElement:SetBlendColor(color)",
     "Draws the picture in this colour, a number 0xAARRGGBB, instead of its "
     "own (NaN, infinite or out of range is an error)."},
    {"CompositionElement:SetFrameSynchronizationActive(on)",
     "true: a picture that does not loop shows the frame "
     "matching the effector's time within its life time "
     "(first frame at the start, last at the end)."},
    {"CreateCompositionElement(file)",
     "Makes an element showing the whole picture file, placed by its top-left corner (its hot spot "
     "is (0, 0)); add it to a sequence with `AddElement`, which then owns it (dropped before that, "
     "it goes with Lua's garbage)."},
    {"CompositionSequence",
     "A small animated scene: composition elements on one clock with a duration, a speed, "
     "looping, a stop time and an end action; also an element itself, and a clipper. Its own "
     "position moves only the elements hung under it (`SetParentElement`)."},
    {"CompositionSequence:Play()", "Starts from time 0 (stays paused while `Pause` holds it)."},
    {"CompositionSequence:PlayWithDelay(delay)",
     "Starts from time 0 after `delay` seconds (drawn at time 0 "
     "meanwhile)."},
    {"CompositionSequence:PlayFrom(from, to)", "Plays from `from` seconds and pauses at `to`."},
    {"CompositionSequence:PlayFrom(from)", "Plays from `from` seconds."},
    {"CompositionSequence:Pause()", "Pauses the clock until `Resume` or `PlayFrom`."},
    {"CompositionSequence:Resume()", "Goes on after `Pause`; when not paused, starts again from 0 like `Play`."},
    {"CompositionSequence:Rewind(position)",
     "A number: shows every element at that time in seconds; a boolean: at "
     "the end (true) or the start (false)."},
    {"CompositionSequence:AddElement(element)",
     "Adds an element (drawn in the reverse order of adding: the first "
     "added on top) and takes it over; one already in a sequence, in the "
     "engine or nil is refused with a Warning row."},
    {"CompositionSequence:RemoveElement(element)", "Removes the element and deletes it."},
    {"CompositionSequence:GetElementByName(name)", "The first element added with that name; nil for none."},
    {"CompositionSequence:RegisterParentInfo(name, parentName)",
     "Hangs the element of one name under the element of "
     "another at the next update or start, once both are "
     "added."},
    {"CompositionSequence:GetDuration()", "Its length in seconds."},
    {"CompositionSequence:SetDuration(duration)",
     "Sets its length in seconds; the clock runs only once a length is "
     "set."},
    {"CompositionSequence:GetSpeed()", "How fast its clock runs (1 normal)."},
    {"CompositionSequence:SetSpeed(speed)", "Sets how fast its clock runs: 2 is twice as fast."},
    {"CompositionSequence:GetCurrentTime()", "Its clock in seconds."},
    {"CompositionSequence:IsCyclic()", "True when it starts again at its end."},
    {"CompositionSequence:SetCyclic(cyclic)", "true: at its end it starts again from 0 (no end action)."},
    {"CompositionSequence:IsDestroysOnEnd()", "True when it destroys itself at its end (the default)."},
    {"CompositionSequence:SetDestroysOnEnd(destroys)",
     "true (the default): destroyed at its end; false: it pauses "
     "there and `Play` starts it again."},
    {"CompositionSequence:SetConsiderParentOpacity(consider)",
     "true (the default): its elements fade with its screen "
     "opacity."},
    {"CompositionSequence:SetEndAction(name)",
     "Calls the global function `name` when it ends, once per end. An end that a script's "
     "`Rewind` or `PlayFrom` reaches (of this sequence or of one nested in it) calls it when "
     "that call's work is done, before the call returns."},
    {"CompositionSequence:SetEndAction(name, object)",
     "Calls the method `name` of the script object when it ends "
     "(the global function when the object is nil or false), as the form above."},
    {"CreateCompositionSequence()",
     "Makes an empty sequence, paused, not yet in the engine: attach it to a screen "
     "(`AttachTo(screen)`), add elements, `SetDuration`, then `Play`. It is yours until it is "
     "attached (or added to another sequence): dropped before that, it goes with Lua's garbage, "
     "and its elements with it."},
};

// CompositionSequence lists both CCompositionElement and CRenderClipper as bases. Every element
// method above, and whatever is bound for the clipper, also works on a sequence. A sequence can
// therefore be added to another sequence as an element.
void RegisterCompositions(lua_State* L) {
  module(L)[
      class_<CCompositionElement, bases<CEntity>>("CompositionElement")
          .def("GetTexture", &Element_GetTexture)
          .def("GetEffector", &Element_GetEffector)
          .def("GetParentElement", &Element_GetParentElement)
          .def("SetParentElement", &Element_SetParentElement)
          .def("SetHotSpot", &CCompositionElement::SetHotSpot)
          .def("GetHotX", &CCompositionElement::GetHotX)
          .def("GetHotY", &CCompositionElement::GetHotY)
          .def("SetVisible", &Element_SetVisible)
          .def("SetBlendColor", &Element_SetBlendColor)
          .def("SetFrameSynchronizationActive", &CCompositionElement::SetFrameSynchronization),
      // The script's value owns what these make until the engine takes it (a
      // sequence's AddElement, an AttachTo or AttachElement that puts it in the
      // entity list): dropped before that, Lua's collector deletes it.
      def("CreateCompositionElement", &Orrery::CreateCompositionElement,
          adopt<Orrery::ScriptOwnedRef<CCompositionElement>>(result)),
      class_<CCompositionSequence, bases<CCompositionElement, Orrery::CRenderClipper>>("CompositionSequence")
          .def("Play", &Sequence_Play)
          .def("PlayWithDelay", &Sequence_PlayWithDelay)
          .def("PlayFrom", &Sequence_PlayFromTo)
          .def("PlayFrom", &Sequence_PlayFrom)
          .def("Pause", &CCompositionSequence::Pause)
          .def("Resume", &Sequence_Resume)
          .def("Rewind", &Sequence_RewindTime)
          .def("Rewind", &Sequence_RewindEnd)
          .def("AddElement", &Sequence_AddElement)
          .def("RemoveElement", &Sequence_RemoveElement)
          .def("GetElementByName", &CCompositionSequence::GetElementByName)
          .def("RegisterParentInfo", &CCompositionSequence::RegisterParentInfo)
          .def("GetDuration", &CCompositionSequence::GetDuration)
          .def("SetDuration", &CCompositionSequence::SetDuration)
          .def("GetSpeed", &CCompositionSequence::GetSpeed)
          .def("SetSpeed", &CCompositionSequence::SetSpeed)
          .def("GetCurrentTime", &CCompositionSequence::GetCurrentTime)
          .def("IsCyclic", &CCompositionSequence::IsCyclic)
          .def("SetCyclic", &CCompositionSequence::SetCyclic)
          .def("IsDestroysOnEnd", &CCompositionSequence::IsDestroysOnEnd)
          .def("SetDestroysOnEnd", &CCompositionSequence::SetDestroysOnEnd)
          .def("SetConsiderParentOpacity", &CCompositionSequence::SetConsiderParentOpacity)
          .def("SetEndAction", &Sequence_SetEndAction)
          .def("SetEndAction", &Sequence_SetEndActionObject),
      def("CreateCompositionSequence", &Orrery::CreateCompositionSequence,
          adopt<Orrery::ScriptOwnedRef<CCompositionSequence>>(result))];
  // Records the composition documentation.
  script::Describe(kCompositionDocs);
}

// ---------------------------------------------------------------------------
// Frames effector

using Orrery::CFramesEffector;

// A null object, from a nil argument, is passed to AttachToGameObject unchanged.
void Frames_Attach(CFramesEffector& e, CEntity* object) { e.AttachToGameObject(object); }
// The mode arrives as an int. The docs list the accepted values.
void Frames_SetMode(CFramesEffector& e, int mode) { e.SetMode(mode); }
// Adds one frame key: `frame` is shown at `time` seconds.
void Frames_SetKey(CFramesEffector& e, float time, int frame) { e.SetKey(time, frame); }
// The result of Play goes back to the script, false when there are no keys or no object, so
// callers can test it.
bool Frames_Play(CFramesEffector& e) { return e.Play(); }

// Documentation of the frames effector.
const script::SDoc kFramesEffectorDocs[] = {
    {"FramesEffector",
     "Steps the frames of a picture along a timetable of frame keys (the picture's own animation "
     "stops)."},
    {"FramesEffector:AttachToGameObject(object)",
     "Hangs the effector under a game object, animation entity or "
     "composition element and drives its picture; one without a picture: "
     "Warning row, not attached."},
    {"FramesEffector:SetMode(mode)",
     "0 once forwards, 1 once backwards, 4 loop, 5 loop backwards, 8 forwards then "
     "back, 9 backwards then forwards, 12 and 13 back and forth without end."},
    {"FramesEffector:SetKey(time, frame)",
     "The picture shows `frame` (from 0) at `time` seconds, stepping one frame at "
     "a time between keys; a frame outside the picture's is never reached."},
    {"FramesEffector:Play()",
     "Starts from the first key (the last when backwards); true when playing, false without "
     "keys or an object."},
    {"CreateFramesEffector()",
     "Makes a frames effector in the engine; attach it with `AttachToGameObject`, set keys, "
     "then `Play`."},
};

// FramesEffector has no constructor bound, so scripts get one only from CreateFramesEffector, and
// that result is not adopted.
void RegisterFramesEffector(lua_State* L) {
  module(L)[class_<CFramesEffector>("FramesEffector")
                .def("AttachToGameObject", &Frames_Attach)
                .def("SetMode", &Frames_SetMode)
                .def("SetKey", &Frames_SetKey)
                .def("Play", &Frames_Play),
            def("CreateFramesEffector", &Orrery::CreateFramesEffector)];
  // Records the frames effector documentation.
  script::Describe(kFramesEffectorDocs);
}

// ---------------------------------------------------------------------------
// Meshes and vertex entities

using Orrery::CAnimationMesh;
using Orrery::CMesh;
using Orrery::CVertexEntity;

// Reads the width field directly; the script has no setter for it.
float Mesh_GetWidth(const luxMeshAnimation& m) { return m.width; }
// Reads the height field directly.
float Mesh_GetHeight(const luxMeshAnimation& m) { return m.height; }
// Writes both offset fields together, with no range check.
void Mesh_SetMaskOffset(luxMeshAnimation& m, float x, float y) {
  m.maskOffsetX = x;
  m.maskOffsetY = y;
}
// Bound with pure_out_value on both floats, so Lua calls GetMaskOffset() with no arguments and
// receives two results. After SetMaskOffset(3, 4), GetMaskOffset() returns 3, 4.
void Mesh_GetMaskOffset(const luxMeshAnimation& m, float& x, float& y) {
  x = m.maskOffsetX;
  y = m.maskOffsetY;
}
// Stores the two mask scale factors unchecked; they are read back by Mesh_GetMaskScale.
void Mesh_SetMaskScale(luxMeshAnimation& m, float x, float y) {
  m.maskScaleX = x;
  m.maskScaleY = y;
}
// Out-parameter form, bound like GetMaskOffset, so the script receives x and y as two return
// values.
void Mesh_GetMaskScale(const luxMeshAnimation& m, float& x, float& y) {
  x = m.maskScaleX;
  y = m.maskScaleY;
}
// Writes the clampTextures flag directly.
void Mesh_SetClampMode(luxMeshAnimation& m, bool clamp) { m.clampTextures = clamp; }
bool Mesh_GetClampMode(const luxMeshAnimation& m) { return m.clampTextures; }
// The blend bits are stored as given, without a range check.
void Mesh_SetBlendMode(luxMeshAnimation& m, int blend) { m.blend = blend; }
int Mesh_GetBlendMode(const luxMeshAnimation& m) { return m.blend; }
void Mesh_SetVertexColor(luxMeshAnimation&, double, int) {}  // does nothing, as it always has
// Converts the mesh's texture pointer to the number scripts pass to SetTexture. Per the docs a
// mesh with no texture gives 0.
double Mesh_GetTexture(const luxMeshAnimation& m) { return script::NumberFromTexture(m.tex); }
// A refused count is logged as a Warning rather than raised as a Lua error, so the script goes on.
// For example, asking for one more than kMaxVertices logs that limit and the refused count.
void Mesh_ResizeVertices(luxMeshAnimation& m, int count) {
  if (!m.ResizeVertices(count))
    CGameLog::Instance().Warning("(ResizeVertices) A mesh has at most " +
                                 std::to_string(luxMeshAnimation::kMaxVertices) + " vertices; " +
                                 std::to_string(count) + " refused.");
}
// Same pattern as ResizeVertices, with the index limit kMaxIndices.
void Mesh_ResizeIndices(luxMeshAnimation& m, int count) {
  if (!m.ResizeIndices(count))
    CGameLog::Instance().Warning("(ResizeIndices) A mesh has at most " + std::to_string(luxMeshAnimation::kMaxIndices) +
                                 " indices; " + std::to_string(count) + " refused.");
}
// Index positions outside the current count read 0 and store nothing.
void Mesh_SetIndex(luxMeshAnimation& m, int position, int vertex) {
  // Indices are stored as uint16_t, so vertex numbers outside 0..65535 are dropped here rather
  // than truncated. Without this check 70000 would wrap to 4464 and -1 to 65535. The position is
  // checked against the current CountIndices(), so ResizeIndices must come first.
  if (position < 0 || position >= m.CountIndices() || vertex < 0 || vertex > 0xFFFF) return;
  // The cast is lossless after the range check above.
  m.indices[static_cast<size_t>(position)] = static_cast<uint16_t>(vertex);
}
// Same bounds as SetIndex. An out-of-range position returns 0, which cannot be told apart from a
// stored vertex 0.
int Mesh_GetIndex(const luxMeshAnimation& m, int position) {
  if (position < 0 || position >= m.CountIndices()) return 0;
  return m.indices[static_cast<size_t>(position)];
}

// String form of CMesh's "SetTexture": loads the texture by picture file name.
void CMesh_SetTextureName(CMesh& m, const std::string& name) { m.SetTexture(name); }
// "SetTexture" with a texture number, on every mesh a script holds (all are
// CMesh): 0 draws the mesh untextured; any other number must be a texture the
// resource manager holds, which the mesh then holds too, so a texture it draws
// is never freed under it.
void Mesh_SetTextureNumber(CMesh& m, double number) {
  // Exactly 0 means "untextured" and bypasses HeldTexture. The number is then not range-checked
  // and no Warning is logged.
  if (number == 0.0) {
    // A default-constructed handle is empty. Giving it to the mesh drops the texture the mesh
    // held.
    m.SetTexture(Orrery::CResourceManager::TextureHandle());
    return;
  }
  // `owner` "mesh" sets the wording of the Warning when the number is not a held texture.
  Orrery::CResourceManager::TextureHandle handle = HeldTexture(number, "mesh");
  // On an empty handle the mesh keeps its old texture.
  if (!handle.IsEmpty()) m.SetTexture(handle);
}
// Whole-file mask for a CMesh.
void CMesh_SetMask(CMesh& m, const std::string& name) { m.SetMask(name); }
void CMesh_SetMaskRect(CMesh&, const std::string&, float, float, float, float) {}  // does nothing

// A separate zero-argument function, so the two "CreateMesh" registrations differ by argument
// count: none here and six for CreateGridMesh.
CMesh* CreateEmptyMesh() { return Orrery::CreateMesh(); }

// The colour comes back as a string, as Vertex_SetColor takes it.
std::string Vertex_GetColor(const CVertexEntity& v) { return v.GetColor(); }
void Vertex_SetColor(CVertexEntity& v, const std::string& text) { v.SetColor(text); }
std::string AnimMesh_GetName(const CAnimationMesh& m) { return m.GetName(); }
CMesh* AnimMesh_GetMesh(const CAnimationMesh& m) { return m.GetMesh(); }
// Per the docs the mesh is copied, so the script keeps ownership of the CMesh it passes.
void AnimMesh_SetMesh(CAnimationMesh& m, CMesh* mesh) { m.SetMesh(mesh); }
// Runs the entity's update immediately with the script's dt, outside the engine's own update.
void AnimMesh_Update(CAnimationMesh& m, float dt) { m.Update(dt); }
// Forwards all eight arguments in order. Lua passes scaleX and scaleY as sx and sy.
CAnimationMesh* CreateAnimationMeshScript(const std::string& name, CMesh* mesh, float x, float y, float z, float angle,
                                          float sx, float sy) {
  return Orrery::CreateAnimationMesh(name, mesh, x, y, z, angle, sx, sy);
}

// Documentation of meshes and vertex entities. It states the limits that the Resize Warnings and
// the SetIndex guard enforce.
const script::SDoc kMeshDocs[] = {
    {"MeshAnimation",
     "A mesh's vertices (position, colour, texture and mask coordinates) and its triangles (three "
     "vertex numbers each)."},
    {"MeshAnimation:GetWidth()", "The width the grid was made with (0 for an empty mesh)."},
    {"MeshAnimation:GetHeight()", "The height the grid was made with."},
    {"MeshAnimation:SetMaskOffset(x, y)", "Moves the mask texture by (x, y) against the picture."},
    {"MeshAnimation:GetMaskOffset()", "The mask offset: x, y."},
    {"MeshAnimation:SetMaskScale(x, y)", "Scales the mask texture's coordinates."},
    {"MeshAnimation:GetMaskScale()", "The mask scale: x, y."},
    {"MeshAnimation:SetClampMode(clamp)",
     "true (the default): texture coordinates stop at the edges; false: the "
     "texture repeats."},
    {"MeshAnimation:GetClampMode()", "True when texture coordinates stop at the edges."},
    {"MeshAnimation:SetBlendMode(mode)",
     "Blend bits: 1 colour added (else multiplied), 2 alpha blending (else "
     "additive), 4 depth written; 2 is the usual."},
    {"MeshAnimation:GetBlendMode()", "The blend bits."},
    {"MeshAnimation:SetVertexColor(color, vertex)",
     "Does nothing (colour single vertices with `CVertexEntity:SetColor`)."},
    {"MeshAnimation:SetTexture(texture)",
     "Draws a texture by its number (from `GetTexture`), which the mesh keeps "
     "loaded; 0 draws untextured; a number the engine does not hold changes "
     "nothing (Warning row)."},
    {"MeshAnimation:GetTexture()", "The number of the texture drawn; 0 for none."},
    {"MeshAnimation:VerticesOffset(dx, dy)", "Moves every vertex by (dx, dy) pixels."},
    {"MeshAnimation:ResizeVertices(count)",
     "Sets the number of vertices (new ones all 0); a negative count or more than 65536 is refused "
     "with a Warning row."},
    {"MeshAnimation:CountVertices()", "The number of vertices."},
    {"MeshAnimation:SetIndex(position, vertex)",
     "Sets one vertex number of the triangle list; a position outside "
     "0..CountIndices() - 1 changes nothing."},
    {"MeshAnimation:GetIndex(position)", "One vertex number of the triangle list; 0 outside it."},
    {"MeshAnimation:ResizeIndices(count)",
     "Sets the length of the triangle list, three numbers per triangle (new "
     "ones 0); a negative count or more than 393216 (six per vertex) is refused with a Warning row."},
    {"MeshAnimation:CountIndices()", "The length of the triangle list."},
    {"CMesh",
     "A mesh that scripts make (`CreateMesh`) and hand to `CreateAnimationMesh`, with the textures it keeps "
     "loaded; deleted when the script lets it go."},
    {"CMesh:SetTexture(texture)",
     "A picture file's name: draws that texture; a number: as "
     "`MeshAnimation:SetTexture`."},
    {"CMesh:SetMask(texture)",
     "Uses the picture file as the mask texture (second texture, per-vertex mask "
     "coordinates)."},
    {"CMesh:SetMask(texture, x, y, w, h)", "Does nothing."},
    {"CMesh:DeleteMask()", "Removes the mask texture."},
    {"CreateMesh()", "An empty mesh: no vertices, no triangles."},
    {"CreateMesh(x, y, width, height, columns, rows)",
     "A grid of columns x rows vertices over the rectangle, texture "
     "and mask coordinates 0..1 across it; fewer than 2 columns or "
     "rows, or over 65536 vertices: nil and a Warning row."},
    {"CreateMeshByTextureName(texture, columns, rows)",
     "A grid mesh of the picture file's size centred on (0, 0), "
     "drawing that texture; nil as for `CreateMesh`."},
    {"CVertexEntity",
     "One vertex of an animation mesh as an entity: move, fade and colour it with the entity methods "
     "(its position is relative to the mesh)."},
    {"CVertexEntity:SetColor(color)", "Sets the vertex's colour from a colour string \"0xAARRGGBB\"."},
    {"CVertexEntity:GetColor()", "The vertex's colour as \"0xAARRGGBB\"."},
    {"CVertexEntity:SetTexX(u)", "The vertex's texture x, 0..1 across the texture."},
    {"CVertexEntity:SetTexY(v)", "The vertex's texture y, 0..1 down the texture."},
    {"CVertexEntity:SetMaskX(u)", "The vertex's mask texture x."},
    {"CVertexEntity:SetMaskY(v)", "The vertex's mask texture y."},
    {"CVertexEntity:GetTexX()", "The vertex's texture x; 0 without a vertex."},
    {"CVertexEntity:GetTexY()", "The vertex's texture y; 0 without a vertex."},
    {"CVertexEntity:GetMaskX()", "The vertex's mask texture x; 0 without a vertex."},
    {"CVertexEntity:GetMaskY()", "The vertex's mask texture y; 0 without a vertex."},
    {"CAnimationMesh", "An entity that draws a mesh in one piece, with one `CVertexEntity` child per vertex."},
    {"CAnimationMesh:GetName()", "Its name."},
    {"CAnimationMesh:GetMesh()", "Its own mesh (still the entity's)."},
    {"CAnimationMesh:SetMesh(mesh)",
     "Draws a copy of the mesh instead; the vertex entities stay as they are until "
     "`Resize`."},
    {"CAnimationMesh:Update(dt)",
     "Runs its update now: the vertex entities write their positions and opacity into "
     "the mesh (dt in seconds)."},
    {"CAnimationMesh:GetVertex(index)", "The vertex entity of vertex `index` (from 0); nil outside."},
    {"CAnimationMesh:Resize(count)", "Sets the number of vertices and makes the vertex entities anew."},
    {"CreateAnimationMesh(name, mesh, x, y, z, angle, scaleX, scaleY)",
     "Makes an entity in the engine drawing a copy "
     "of the mesh at (x, y), depth z, turned by "
     "`angle` radians and scaled."},
};

// MeshAnimation is registered before CMesh, which names it as base, so the number form of
// SetTexture and the index methods are reachable from a CMesh.
void RegisterMeshes(lua_State* L) {
  // Meshes made by "CreateMesh" belong to the script (Lua's collector deletes
  // them); an animation mesh shows its own copy.
  module(L)[
      class_<luxMeshAnimation>("MeshAnimation")
          .def("GetWidth", &Mesh_GetWidth)
          .def("GetHeight", &Mesh_GetHeight)
          .def("SetMaskOffset", &Mesh_SetMaskOffset)
          .def("GetMaskOffset", &Mesh_GetMaskOffset, pure_out_value(_2) + pure_out_value(_3))
          .def("SetMaskScale", &Mesh_SetMaskScale)
          .def("GetMaskScale", &Mesh_GetMaskScale, pure_out_value(_2) + pure_out_value(_3))
          .def("SetClampMode", &Mesh_SetClampMode)
          .def("GetClampMode", &Mesh_GetClampMode)
          .def("SetBlendMode", &Mesh_SetBlendMode)
          .def("GetBlendMode", &Mesh_GetBlendMode)
          .def("SetVertexColor", &Mesh_SetVertexColor)
          .def("SetTexture", &Mesh_SetTextureNumber)
          .def("GetTexture", &Mesh_GetTexture)
          .def("VerticesOffset", &luxMeshAnimation::VerticesOffset)
          .def("ResizeVertices", &Mesh_ResizeVertices)
          .def("CountVertices", &luxMeshAnimation::CountVertices)
          .def("SetIndex", &Mesh_SetIndex)
          .def("GetIndex", &Mesh_GetIndex)
          .def("ResizeIndices", &Mesh_ResizeIndices)
          .def("CountIndices", &luxMeshAnimation::CountIndices),
      class_<CMesh, luxMeshAnimation>("CMesh")
          .def("SetTexture", &CMesh_SetTextureName)
          .def("SetTexture", &Mesh_SetTextureNumber)  // a name here hides the base's number form
          .def("SetMask", &CMesh_SetMask)
          .def("SetMask", &CMesh_SetMaskRect)
          .def("DeleteMask", &CMesh::DeleteMask),
      def("CreateMesh", &CreateEmptyMesh, adopt(result)),
      def("CreateMesh", &Orrery::CreateGridMesh, adopt(result)),
      def("CreateMeshByTextureName", &Orrery::CreateMeshByTextureName, adopt(result)),
      class_<CVertexEntity, bases<CEntity>>("CVertexEntity")
          .def("SetColor", &Vertex_SetColor)
          .def("GetColor", &Vertex_GetColor)
          .def("SetTexX", &CVertexEntity::SetTexX)
          .def("SetTexY", &CVertexEntity::SetTexY)
          .def("SetMaskX", &CVertexEntity::SetMaskX)
          .def("SetMaskY", &CVertexEntity::SetMaskY)
          .def("GetTexX", &CVertexEntity::GetTexX)
          .def("GetTexY", &CVertexEntity::GetTexY)
          .def("GetMaskX", &CVertexEntity::GetMaskX)
          .def("GetMaskY", &CVertexEntity::GetMaskY),
      class_<CAnimationMesh, bases<Orrery::CAutoRegisterEntity, Orrery::CRenderClipper>>("CAnimationMesh")
          .def("GetName", &AnimMesh_GetName)
          .def("GetMesh", &AnimMesh_GetMesh)
          .def("SetMesh", &AnimMesh_SetMesh)
          .def("Update", &AnimMesh_Update)
          .def("GetVertex", &CAnimationMesh::GetVertex)
          .def("Resize", &CAnimationMesh::Resize),
      def("CreateAnimationMesh", &CreateAnimationMeshScript)];
  // Records the mesh documentation.
  script::Describe(kMeshDocs);
}

// ---------------------------------------------------------------------------
// Masks

using Orrery::CAnimationMask;
using Orrery::CMask;

// luxMask fields are read and written directly by these adapters, without checks.
float Mask_GetWidth(const luxMask& m) { return m.width; }
float Mask_GetHeight(const luxMask& m) { return m.height; }
// Sets both hot-spot coordinates at once.
void Mask_SetHotSpot(luxMask& m, float x, float y) {
  m.hotX = x;
  m.hotY = y;
}
float Mask_GetHotX(const luxMask& m) { return m.hotX; }
float Mask_GetHotY(const luxMask& m) { return m.hotY; }
std::string AnimMask_GetName(const CAnimationMask& m) { return m.GetName(); }
// The mask stays the entity's and is not adopted.
CMask* AnimMask_GetMask(const CAnimationMask& m) { return m.GetMask(); }
// Per the docs the entity uses a copy, so the script's CMask stays the script's.
void AnimMask_SetMask(CAnimationMask& m, CMask* mask) { m.SetMask(mask); }
// Runs the mask entity's update now with the given dt.
void AnimMask_Update(CAnimationMask& m, float dt) { m.Update(dt); }
// Flattens the arguments for CreateAnimationMask, as CreateAnimationMeshScript does.
CAnimationMask* CreateAnimationMaskScript(const std::string& name, CMask* mask, float x, float y, float z, float angle,
                                          float sx, float sy) {
  return Orrery::CreateAnimationMask(name, mask, x, y, z, angle, sx, sy);
}

// Documentation of masks. The stencil mode and type numbers it lists are the values
// GetStencilState and SetType deal in.
const script::SDoc kMaskDocs[] = {
    {"luxMask", "An invisible rectangle that restricts where later pictures show (through the stencil buffer)."},
    {"luxMask:GetWidth()", "Its width in pixels."},
    {"luxMask:GetHeight()", "Its height in pixels."},
    {"luxMask:SetHotSpot(x, y)",
     "The point of the rectangle, from its top-left corner, placed at the drawing "
     "position."},
    {"luxMask:GetHotX()", "Its hot spot's x."},
    {"luxMask:GetHotY()", "Its hot spot's y."},
    {"luxMask:GetStencilState()", "Its stencil mode: 0 test only, 1 write 1, 2 write 0, 3 add 1, 4 subtract 1."},
    {"CMask",
     "A mask that scripts make (`CreateMask`) and hand to `CreateAnimationMask`; deleted when the script lets "
     "it go."},
    {"CreateMask(width, height)", "A mask rectangle of width x height pixels."},
    {"CAnimationMask",
     "An entity that draws a mask in its place in the drawing order: the pictures drawn after it "
     "show only where its type allows, until a mask entity of type 0."},
    {"CAnimationMask:GetName()", "Its name."},
    {"CAnimationMask:GetMask()", "Its own mask (still the entity's)."},
    {"CAnimationMask:SetMask(mask)", "Uses a copy of the mask instead (call `SetType` again)."},
    {"CAnimationMask:GetType()", "Its type."},
    {"CAnimationMask:SetType(type)",
     "What later pictures show: 0 everything again; 1 inside the mask (added to what "
     "shows); 2 outside it (taken from what shows); 3 what shows within the mask; 4 "
     "what shows less the mask (nothing when first)."},
    {"CAnimationMask:Update(dt)", "Runs its update now (the clipping to its visible rectangle)."},
    {"CreateAnimationMask(name, mask, x, y, z, angle, scaleX, scaleY)",
     "Makes a mask entity in the engine with a copy "
     "of the mask at (x, y), depth z, turned and "
     "scaled; type 0 until `SetType`."},
};

// The Lua name "GetStencilState" is bound to luxMask::GetStencilMode. CMask is bound with no
// methods of its own and relies on luxMask's through the base.
void RegisterMasks(lua_State* L) {
  // Masks made by "CreateMask" belong to the script (Lua's collector deletes
  // them); a mask entity shows its own copy.
  module(L)[
      class_<luxMask>("luxMask")
          .def("GetWidth", &Mask_GetWidth)
          .def("GetHeight", &Mask_GetHeight)
          .def("SetHotSpot", &Mask_SetHotSpot)
          .def("GetHotX", &Mask_GetHotX)
          .def("GetHotY", &Mask_GetHotY)
          .def("GetStencilState", &luxMask::GetStencilMode),
      class_<CMask, luxMask>("CMask"),
      def("CreateMask", &Orrery::CreateMask, adopt(result)),
      class_<CAnimationMask, bases<Orrery::CAutoRegisterEntity, Orrery::CRenderClipper>>("CAnimationMask")
          .def("GetName", &AnimMask_GetName)
          .def("GetMask", &AnimMask_GetMask)
          .def("SetMask", &AnimMask_SetMask)
          .def("GetType", &CAnimationMask::GetType)
          .def("SetType", &CAnimationMask::SetType)
          .def("Update", &AnimMask_Update),
      def("CreateAnimationMask", &CreateAnimationMaskScript)];
  // Records the mask documentation.
  script::Describe(kMaskDocs);
}

}  // namespace

// Entry point for all visual bindings. Each Register call adds its classes and functions to the
// global table, then records their documentation.
void RegisterVisualBindings(lua_State* L) {
  // Pictures come first, so CAnimation and luxAnimation are bound before the entities and
  // compositions that return them.
  RegisterPictures(L);
  // Binds Sprite and AnimEntity. The fast-method setup on the next line comes after this call.
  RegisterEntities(L);
  // Frame changes are per-frame script work (see script/FastMethods.h).
  script::UseFastMethods<CAnimExEntity>({FAST_METHOD(CAnimExEntity, SetFrame)});
  // Binds the particle entity and its Create function.
  RegisterParticles(L);
  // Binds composition elements and sequences.
  RegisterCompositions(L);
  // Binds the frames effector.
  RegisterFramesEffector(L);
  // Binds meshes, vertex entities and animation meshes.
  RegisterMeshes(L);
  // Binds masks and mask entities.
  RegisterMasks(L);
}
