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
CAnimation* CreateAnimationByTextureName(const std::string& name) { return CAnimation::CreateByTextureName(name); }
CAnimation* CloneAnimation(CAnimation* source) {
  if (!source) throw std::runtime_error("CloneAnimation: no picture given");
  return CAnimation::Clone(*source);
}

void SetSpriteColor(luxSprite* sprite, const std::string& text) {
  if (sprite) sprite->SetVertexColor(ParseColorString(text), -1);
}
std::string GetSpriteColorStr(luxSprite* sprite) { return FormatHex32(sprite ? sprite->GetColor(0) : 0u); }

void Picture_SetMask(CAnimation& a, const std::string& name) { a.SetMask(name); }
void Picture_SetMaskRect(CAnimation& a, const std::string& name, float x, float y, float w, float h) {
  a.SetMask(name, x, y, w, h);
}

// Texture numbers come from scripts (script/ScriptNumbers.h): one out of range
// is the script's error; an in-range number the resource manager does not hold
// is refused with a Warning and `owner` keeps its texture (the number is
// compared, never used); a texture it holds comes back as a handle to hold.
Orrery::CResourceManager::TextureHandle HeldTexture(double number, const char* owner) {
  const luxTexture* texture = script::TextureFromNumber(number, "SetTexture");
  Orrery::CResourceManager::TextureHandle handle = Orrery::CResourceManager::Instance()->FindTextureHandle(texture);
  if (handle.IsEmpty())
    CGameLog::Instance().Warning(std::string("(SetTexture) The texture is not one the resource manager holds; the ") +
                                 owner + " keeps its texture.");
  return handle;
}

void Picture_SetTexture(CAnimation& a, double number) {
  Orrery::CResourceManager::TextureHandle handle = HeldTexture(number, "picture");
  if (!handle.IsEmpty()) a.SetHeldTexture(handle);
}

void RegisterPictures(lua_State* L) {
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
}

// ---------------------------------------------------------------------------
// Sprite and animation entities

void Entity_AttachTo(CEntity& self, CEntity* parent) {
  if (!self.AttachTo(parent))
    throw std::runtime_error("AttachTo: an entity cannot be attached to itself or to one of its descendants");
}

void Sprite_SetSprite(CSpriteExEntity& e, const std::string& name) { e.SetSprite(name); }
// Colours reach scripts as numbers 0 .. 2^32 - 1.
void Sprite_SetColorNumber(CSpriteExEntity& e, double color) {
  e.SetColor(static_cast<uint32_t>(static_cast<int64_t>(color)));
}
void Sprite_SetColorText(CSpriteExEntity& e, const std::string& text) { e.SetColor(text); }

void Anim_SetColor(CAnimExEntity& e, const std::string& text) { e.SetColor(text); }
luxAnimation* Anim_GetAnimation(const CAnimExEntity& e) { return e.GetAnimation(); }

void RegisterEntities(lua_State* L) {
  module(L)[
      class_<CSpriteExEntity, bases<CEntity>>("Sprite")
          .def(constructor<>())
          .def("AttachTo", &Entity_AttachTo)
          .def("SetSprite", &Sprite_SetSprite)
          .def("SetHotSpot", &CSpriteExEntity::SetHotSpot)
          .def("GetTextureRect", &CSpriteExEntity::GetTextureRect)
          .def("SetTextureRect", &CSpriteExEntity::SetTextureRect)
          .def("SetColor", &Sprite_SetColorNumber)
          .def("SetColor", &Sprite_SetColorText),
      def("CreateSpriteEntity", &Orrery::CreateSpriteEntity),
      class_<CAnimExEntity, bases<CEntity>>("AnimEntity")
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
}

// ---------------------------------------------------------------------------
// Particle-system entity

using Orrery::CParticleSystemEntity;

luxParticleSystem* Particles_GetSystem(const CParticleSystemEntity& e) { return e.GetParticleSystem(); }

void RegisterParticles(lua_State* L) {
  module(L)[
      class_<CParticleSystemEntity, bases<CEntity>>("CParticleSystemEntity")
          .def(constructor<>())
          .def("GetParticleSystem", &Particles_GetSystem)
          .def("SetGeneration", &CParticleSystemEntity::SetGeneration)
          .def("AffectedByEntityAngle", &CParticleSystemEntity::SetAffectedByEntityAngle)
          .def("AffectedByOpacity", &CParticleSystemEntity::SetAffectedByOpacity),
      def("CreateParticleSystemEntity", &Orrery::CreateParticleSystemEntity)];
}

// ---------------------------------------------------------------------------
// Compositions

using Orrery::CCompositionElement;
using Orrery::CCompositionSequence;

CAnimation* Element_GetTexture(const CCompositionElement& e) { return e.GetPicture(); }
Orrery::CAnimationEffectorEx* Element_GetEffector(const CCompositionElement& e) { return e.GetEffector(); }
CCompositionElement* Element_GetParentElement(const CCompositionElement& e) { return e.GetParentElement(); }
void Element_SetParentElement(CCompositionElement& e, CCompositionElement* parent) {
  if (!e.SetParentElement(parent))
    throw std::runtime_error("SetParentElement: an element cannot hang under itself or its own child elements");
}
void Element_SetVisible(CCompositionElement& e, bool visible) { e.SetVisible(visible); }
void Element_SetBlendColor(CCompositionElement& e, double color) {
  e.SetBlendColor(static_cast<uint32_t>(static_cast<int64_t>(color)));
}

void Sequence_PlayFrom(CCompositionSequence& s, float from) { s.PlayFrom(from); }
void Sequence_PlayFromTo(CCompositionSequence& s, float from, float to) { s.PlayFrom(from, to); }
void Sequence_RewindTime(CCompositionSequence& s, float time) { s.Rewind(time); }
void Sequence_RewindEnd(CCompositionSequence& s, bool toEnd) { s.Rewind(toEnd); }
void Sequence_AddElement(CCompositionSequence& s, CCompositionElement* e) { s.AddElement(e); }
void Sequence_RemoveElement(CCompositionSequence& s, CCompositionElement* e) { s.RemoveElement(e); }
void Sequence_SetEndAction(CCompositionSequence& s, const std::string& name) { s.SetEndAction(name); }
void Sequence_SetEndActionObject(CCompositionSequence& s, const std::string& name, const object& o) {
  auto holder = std::make_unique<CCompositionSequence::SScriptObject>();
  holder->value = o;
  s.SetEndAction(name, std::move(holder));
}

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
      def("CreateCompositionElement", &Orrery::CreateCompositionElement),
      class_<CCompositionSequence, bases<CCompositionElement, Orrery::CRenderClipper>>("CompositionSequence")
          .def("Play", &CCompositionSequence::Play)
          .def("PlayWithDelay", &CCompositionSequence::PlayWithDelay)
          .def("PlayFrom", &Sequence_PlayFromTo)
          .def("PlayFrom", &Sequence_PlayFrom)
          .def("Pause", &CCompositionSequence::Pause)
          .def("Resume", &CCompositionSequence::Resume)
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
      def("CreateCompositionSequence", &Orrery::CreateCompositionSequence)];
}

// ---------------------------------------------------------------------------
// Frames effector

using Orrery::CFramesEffector;

void Frames_Attach(CFramesEffector& e, CEntity* object) { e.AttachToGameObject(object); }
void Frames_SetMode(CFramesEffector& e, int mode) { e.SetMode(mode); }
void Frames_SetKey(CFramesEffector& e, float time, int frame) { e.SetKey(time, frame); }
bool Frames_Play(CFramesEffector& e) { return e.Play(); }

void RegisterFramesEffector(lua_State* L) {
  module(L)[class_<CFramesEffector>("FramesEffector")
                .def("AttachToGameObject", &Frames_Attach)
                .def("SetMode", &Frames_SetMode)
                .def("SetKey", &Frames_SetKey)
                .def("Play", &Frames_Play),
            def("CreateFramesEffector", &Orrery::CreateFramesEffector)];
}

// ---------------------------------------------------------------------------
// Meshes and vertex entities

using Orrery::CAnimationMesh;
using Orrery::CMesh;
using Orrery::CVertexEntity;

float Mesh_GetWidth(const luxMeshAnimation& m) { return m.width; }
float Mesh_GetHeight(const luxMeshAnimation& m) { return m.height; }
void Mesh_SetMaskOffset(luxMeshAnimation& m, float x, float y) {
  m.maskOffsetX = x;
  m.maskOffsetY = y;
}
void Mesh_GetMaskOffset(const luxMeshAnimation& m, float& x, float& y) {
  x = m.maskOffsetX;
  y = m.maskOffsetY;
}
void Mesh_SetMaskScale(luxMeshAnimation& m, float x, float y) {
  m.maskScaleX = x;
  m.maskScaleY = y;
}
void Mesh_GetMaskScale(const luxMeshAnimation& m, float& x, float& y) {
  x = m.maskScaleX;
  y = m.maskScaleY;
}
void Mesh_SetClampMode(luxMeshAnimation& m, bool clamp) { m.clampTextures = clamp; }
bool Mesh_GetClampMode(const luxMeshAnimation& m) { return m.clampTextures; }
void Mesh_SetBlendMode(luxMeshAnimation& m, int blend) { m.blend = blend; }
int Mesh_GetBlendMode(const luxMeshAnimation& m) { return m.blend; }
void Mesh_SetVertexColor(luxMeshAnimation&, double, int) {}  // does nothing, as it always has
double Mesh_GetTexture(const luxMeshAnimation& m) { return script::NumberFromTexture(m.tex); }
void Mesh_ResizeVertices(luxMeshAnimation& m, int count) {
  if (!m.ResizeVertices(count))
    CGameLog::Instance().Warning("(ResizeVertices) A mesh has at most 65536 vertices; " + std::to_string(count) +
                                 " refused.");
}
// Index positions outside the current count read 0 and store nothing.
void Mesh_SetIndex(luxMeshAnimation& m, int position, int vertex) {
  if (position < 0 || position >= m.CountIndices() || vertex < 0 || vertex > 0xFFFF) return;
  m.indices[static_cast<size_t>(position)] = static_cast<uint16_t>(vertex);
}
int Mesh_GetIndex(const luxMeshAnimation& m, int position) {
  if (position < 0 || position >= m.CountIndices()) return 0;
  return m.indices[static_cast<size_t>(position)];
}

void CMesh_SetTextureName(CMesh& m, const std::string& name) { m.SetTexture(name); }
// "SetTexture" with a texture number, on every mesh a script holds (all are
// CMesh): 0 draws the mesh untextured; any other number must be a texture the
// resource manager holds, which the mesh then holds too, so a texture it draws
// is never freed under it.
void Mesh_SetTextureNumber(CMesh& m, double number) {
  if (number == 0.0) {
    m.SetTexture(Orrery::CResourceManager::TextureHandle());
    return;
  }
  Orrery::CResourceManager::TextureHandle handle = HeldTexture(number, "mesh");
  if (!handle.IsEmpty()) m.SetTexture(handle);
}
void CMesh_SetMask(CMesh& m, const std::string& name) { m.SetMask(name); }
void CMesh_SetMaskRect(CMesh&, const std::string&, float, float, float, float) {}  // does nothing

CMesh* CreateEmptyMesh() { return Orrery::CreateMesh(); }

std::string Vertex_GetColor(const CVertexEntity& v) { return v.GetColor(); }
void Vertex_SetColor(CVertexEntity& v, const std::string& text) { v.SetColor(text); }
std::string AnimMesh_GetName(const CAnimationMesh& m) { return m.GetName(); }
CMesh* AnimMesh_GetMesh(const CAnimationMesh& m) { return m.GetMesh(); }
void AnimMesh_SetMesh(CAnimationMesh& m, CMesh* mesh) { m.SetMesh(mesh); }
void AnimMesh_Update(CAnimationMesh& m, float dt) { m.Update(dt); }
CAnimationMesh* CreateAnimationMeshScript(const std::string& name, CMesh* mesh, float x, float y, float z, float angle,
                                          float sx, float sy) {
  return Orrery::CreateAnimationMesh(name, mesh, x, y, z, angle, sx, sy);
}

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
          .def("ResizeIndices", &luxMeshAnimation::ResizeIndices)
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
}

// ---------------------------------------------------------------------------
// Masks

using Orrery::CAnimationMask;
using Orrery::CMask;

float Mask_GetWidth(const luxMask& m) { return m.width; }
float Mask_GetHeight(const luxMask& m) { return m.height; }
void Mask_SetHotSpot(luxMask& m, float x, float y) {
  m.hotX = x;
  m.hotY = y;
}
float Mask_GetHotX(const luxMask& m) { return m.hotX; }
float Mask_GetHotY(const luxMask& m) { return m.hotY; }
std::string AnimMask_GetName(const CAnimationMask& m) { return m.GetName(); }
CMask* AnimMask_GetMask(const CAnimationMask& m) { return m.GetMask(); }
void AnimMask_SetMask(CAnimationMask& m, CMask* mask) { m.SetMask(mask); }
void AnimMask_Update(CAnimationMask& m, float dt) { m.Update(dt); }
CAnimationMask* CreateAnimationMaskScript(const std::string& name, CMask* mask, float x, float y, float z, float angle,
                                          float sx, float sy) {
  return Orrery::CreateAnimationMask(name, mask, x, y, z, angle, sx, sy);
}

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
}

}  // namespace

void RegisterVisualBindings(lua_State* L) {
  RegisterPictures(L);
  RegisterEntities(L);
  // Frame changes are per-frame script work (see script/FastMethods.h).
  script::UseFastMethods<CAnimExEntity>({FAST_METHOD(CAnimExEntity, SetFrame)});
  RegisterParticles(L);
  RegisterCompositions(L);
  RegisterFramesEffector(L);
  RegisterMeshes(L);
  RegisterMasks(L);
}
