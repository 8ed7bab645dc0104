/*
 * Adds script-placed pictures to the sample scene. SamplePicture builds an animation from a
 * texture and an optional options table and appends it to a file-wide list capped at 512 entries.
 * SamplePictureClear empties that list, and SampleAttachPack attaches a resource pack through LUX.
 * The three functions are registered on the script state through a queued registration.
 * DrawSamplePictures advances and draws every listed picture in the order it was added.
 */
#include "src/Base/SamplePictures.h"

#include <memory>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"
#include "platform/resources/ResourceManager.h"
#include "platform/files/TextConvert.h"
#include "platform/drawing/luxAnimation.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

// anim is declared after the handles, so it is destroyed before the texture and mask handles it
// draws from go.
struct SPicture {
  Orrery::CResourceManager::TextureHandle texture, mask;
  std::unique_ptr<luxAnimation> anim;
  float x = 0, y = 0, rotation = 0, hscale = 1, vscale = 0;
};

// The 513th call raises a Lua error instead of adding a picture.
constexpr std::size_t kMaxPictures = 512;
std::vector<SPicture> gPictures;

// Because lua_isnumber also accepts numeric strings, fps="12" gives 12, while fps="fast" or nil
// gives the fallback.
float NumberField(lua_State* L, int table, const char* key, float fallback) {
  lua_getfield(L, table, key);
  float v = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
  lua_pop(L, 1);
  return v;
}

// Only nil or an absent key gives the fallback; otherwise Lua truthiness applies, so false is
// false and 0 is true.
bool BoolField(lua_State* L, int table, const char* key, bool fallback) {
  lua_getfield(L, table, key);
  bool v = lua_isnil(L, -1) ? fallback : lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return v;
}

// lua_isstring also accepts numbers, so color=5 reads as "5"; a missing key gives "".
std::string TextField(lua_State* L, int table, const char* key) {
  lua_getfield(L, table, key);
  std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return v;
}

// SamplePicture(texture, x, y [, options]) -> true, or false when the texture
// cannot be loaded. Options (all optional): w, h (frame size; default the whole
// picture), frames, fps, mode, frame, play, hotX, hotY, rotation, scale, vscale,
// flipX, flipY, blend, color ("0xAARRGGBB"), mask (texture name), maskX, maskY
// (mask offset).
int LuaSamplePicture(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  float x = static_cast<float>(luaL_checknumber(L, 2));
  float y = static_cast<float>(luaL_checknumber(L, 3));
  // An index of 0 marks "no options", and the field lambda then returns every fallback.
  int opts = lua_istable(L, 4) ? 4 : 0;
  // The cap is checked before any texture is loaded.
  if (gPictures.size() >= kMaxPictures) return luaL_error(L, "SamplePicture: too many pictures");
  LUX* lux = LUX_Impl::Instance();
  SPicture p;
  p.texture = Orrery::CResourceManager::Instance()->GetTexture(name);
  luxTexture* tex = p.texture.Get();
  // A missing texture or LUX returns false to the script with a warning, not a Lua error.
  if (!tex || !lux) {
    CGameLog::Instance().Warning(std::string("Sample picture: texture ") + name + " not loaded");
    lua_pushboolean(L, 0);
    return 1;
  }
  // These sizes are the defaults for w and h, so the frame covers the whole picture.
  float pw = static_cast<float>(lux->Gfx_GetTextureWidth(tex, true));
  float ph = static_cast<float>(lux->Gfx_GetTextureHeight(tex, true));
  auto field = [&](const char* key, float fallback) { return opts ? NumberField(L, opts, key, fallback) : fallback; };
  // The frame count is truncated, so 2.7 becomes 2.
  int frames = static_cast<int>(field("frames", 1));
  p.anim = std::make_unique<luxAnimation>(tex, frames, field("fps", 10), 0.0f, 0.0f, field("w", pw), field("h", ph));
  luxAnimation& a = *p.anim;
  a.SetOrigWidth(static_cast<int>(pw));
  a.SetHotSpot(field("hotX", 0), field("hotY", 0));
  a.SetBlendMode(static_cast<int>(field("blend", 2)));
  // Without a table, colour, flip, mask, mode, play and frame keep the animation's own defaults.
  if (opts) {
    std::string colour = TextField(L, opts, "color");
    if (!colour.empty()) a.SetVertexColor(ParseColorString(colour), -1);
    a.SetFlip(BoolField(L, opts, "flipX", false), BoolField(L, opts, "flipY", false), true);
    std::string mask = TextField(L, opts, "mask");
    if (!mask.empty()) {
      p.mask = Orrery::CResourceManager::Instance()->GetTexture(mask);
      // A mask that fails to load is skipped silently, and the picture is still added.
      if (luxTexture* m = p.mask.Get()) {
        a.SetMaskTexture(m, 0, 0, static_cast<float>(lux->Gfx_GetTextureWidth(m, true)),
                         static_cast<float>(lux->Gfx_GetTextureHeight(m, true)));
        a.SetMaskOffset(field("maskX", 0), field("maskY", 0));
      }
    }
    a.SetMode(static_cast<int>(field("mode", LUX_ANIM_LOOP)));
    if (BoolField(L, opts, "play", false)) a.Play();
    a.SetFrame(static_cast<int>(field("frame", 0)));
  }
  p.x = x;
  p.y = y;
  // Rotation and scales go through the lambda, so they are read even though they sit outside the
  // options block.
  p.rotation = field("rotation", 0);
  p.hscale = field("scale", 1);
  p.vscale = field("vscale", 0);
  gPictures.push_back(std::move(p));
  lua_pushboolean(L, 1);
  return 1;
}

int LuaSamplePictureClear(lua_State*) {
  gPictures.clear();
  return 0;
}

// SampleAttachPack(file, password or nil) -> boolean
int LuaSampleAttachPack(lua_State* L) {
  const char* file = luaL_checkstring(L, 1);
  // A non-string second argument becomes a null password; a number counts as a string.
  const char* password = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  LUX* lux = LUX_Impl::Instance();
  lua_pushboolean(L, lux && lux->AttachResourcePack(file, password) ? 1 : 0);
  return 1;
}

void RegisterSamplePictures() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "SamplePicture", &LuaSamplePicture);
  lua_register(L, "SamplePictureClear", &LuaSamplePictureClear);
  lua_register(L, "SampleAttachPack", &LuaSampleAttachPack);
}

// With the game's script interface.
bool sRegistered = QueueFileRegistration(&RegisterSamplePictures, 45);

}  // namespace

// A null LUX neither advances nor draws any picture.
void DrawSamplePictures(LUX* lux) {
  if (!lux) return;
  const float dt = lux->GetFrameDelta();
  for (SPicture& p : gPictures) {
    // Advancing before drawing makes the frame shown include this frame's elapsed time.
    p.anim->Advance(dt);
    p.anim->DrawTransformed(p.x, p.y, p.rotation, p.hscale, p.vscale);
  }
}

int SamplePictureCount() { return static_cast<int>(gPictures.size()); }
