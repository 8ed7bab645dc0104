// Sprite entities for the sample game's scripts until the visual entities are
// bound: SampleSprite(width, height, colour [, texture file]) creates an entity
// that draws a width x height sprite centred on its screen position, with its
// parents' rotation, scale and opacity, and returns it (a "CEntity"). Without a
// texture the sprite is a plain colour; with one it shows the picture's top-left
// width x height pixels. The entity list owns it.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unordered_set>

#include "framework/AnimEntity.h"
#include "platform/drawing/luxAnimation.h"
#include "framework/Engine.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"
#include "platform/files/FilePath.h"
#include "platform/resources/ResourceManager.h"
#include "script/ScriptLuabind.h"
#include "script/ScriptRegistry.h"

namespace {

HTEXTURE WhiteTexture(LUX* lux) {
  static HTEXTURE white = nullptr;
  if (!white && lux) {
    white = lux->Gfx_CreateTexture(4, 4);
    if (uint32_t* pixels = white ? lux->Gfx_LockTexture(white, false) : nullptr) {
      for (int i = 0; i < 16; ++i) pixels[i] = 0xFFFFFFFFu;
      lux->Gfx_UnlockTexture(white);
    }
  }
  return white;
}

// One texture per file, shared by every sample sprite that shows it: the first
// request keeps a reference in the resource manager for the rest of the run.
HTEXTURE SharedTexture(const std::string& file) {
  static std::unordered_set<std::string> kept;
  const bool first = kept.insert(NormalizeFilePath(file)).second;
  return Orrery::CResourceManager::Instance()->GetTexture(file, first).Get();
}

uint32_t ColourArg(const luabind::object& v) {
  if (!v.is_valid()) return 0xFFFFFFFFu;
  if (luabind::type(v) == LUA_TNUMBER) return static_cast<uint32_t>(static_cast<int64_t>(luabind::object_cast<double>(v)));
  if (luabind::type(v) == LUA_TSTRING) return static_cast<uint32_t>(std::strtoul(luabind::object_cast<std::string>(v).c_str(), nullptr, 0));
  return 0xFFFFFFFFu;
}

SOLVFramework::CEntity* SampleSprite(float w, float h, const luabind::object& colour, const luabind::object& texture) {
  if (!(w > 0.0f) || !(h > 0.0f)) throw std::runtime_error("SampleSprite: width and height must be positive");
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  LUX* lux = engine ? engine->GetLux() : nullptr;
  if (!lux) lux = LUX_Impl::Instance();
  CEntityManager* list = CEntityManager::Get();
  if (!list) throw std::runtime_error("SampleSprite: no entity list yet");
  HTEXTURE tex = nullptr;
  if (texture.is_valid() && luabind::type(texture) == LUA_TSTRING && lux) tex = SharedTexture(luabind::object_cast<std::string>(texture));
  if (!tex) tex = WhiteTexture(lux);  // every texel white: any part of it is plain colour
  auto* e = new SOLVFramework::CAnimEntity();
  luxAnimation picture(tex, 1, 0.0f, 0, 0, w, h);  // the picture's top-left w x h, centred
  picture.SetHotSpot(w / 2, h / 2);
  e->SetAnimationCopy(picture);
  e->SetColor(ColourArg(colour));
  list->AddEntity(e);
  return e;
}

SOLVFramework::CEntity* SampleSprite3(float w, float h, const luabind::object& colour) {
  return SampleSprite(w, h, colour, luabind::object());
}

void RegisterSampleSprites() {
  using namespace luabind;
  module(CScriptHost::Instance().GetState())[def("SampleSprite", &SampleSprite), def("SampleSprite", &SampleSprite3)];
}

bool sRegistered = QueueFileRegistration(&RegisterSampleSprites, 45);

}  // namespace
