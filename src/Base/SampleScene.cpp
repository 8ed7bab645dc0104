/*
 * Scripts set an optional full-screen background colour and append up to 4096 coloured rectangles.
 * DrawSampleScene draws the background first and then the rectangles in the order they were added,
 * each as one quad with no texture set.
 */
#include "src/Base/SampleScene.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/LUX.h"
#include "platform/core/luxTypes.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

struct SQuad {
  float x, y, w, h;
  uint32_t colour;
};

constexpr std::size_t kMaxQuads = 4096;

// A separate flag is kept because 0 is a valid colour value.
bool gHasBackground = false;
uint32_t gBackground = 0;
std::vector<SQuad> gQuads;

// A colour argument: a number, or a "0xAARRGGBB" / decimal text.
uint32_t ColourArg(lua_State* L, int idx) {
  // Going through int64_t lets a number above the signed 32-bit range, such as 4294967295 for
  // 0xFFFFFFFF, wrap into uint32_t. strtoul with base 0 reads "0x" as hex, a leading 0 as octal
  // and anything else as decimal.
  if (lua_type(L, idx) == LUA_TNUMBER) return static_cast<uint32_t>(static_cast<int64_t>(lua_tonumber(L, idx)));
  const char* s = luaL_checkstring(L, idx);
  return static_cast<uint32_t>(std::strtoul(s, nullptr, 0));
}

int LuaSampleBackground(lua_State* L) {
  gBackground = ColourArg(L, 1);
  gHasBackground = true;
  return 0;
}

int LuaSampleQuad(lua_State* L) {
  SQuad q{static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)),
          static_cast<float>(luaL_checknumber(L, 3)), static_cast<float>(luaL_checknumber(L, 4)), ColourArg(L, 5)};
  // The comparisons are negated so that NaN sizes are rejected as well.
  if (!(q.w > 0.0f) || !(q.h > 0.0f)) return luaL_error(L, "SampleQuad: width and height must be positive");
  if (gQuads.size() >= kMaxQuads) return luaL_error(L, "SampleQuad: too many quads");
  gQuads.push_back(q);
  return 0;
}

int LuaSampleClear(lua_State*) {
  gHasBackground = false;
  gQuads.clear();
  return 0;
}

void RegisterSampleScene() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "SampleBackground", &LuaSampleBackground);
  lua_register(L, "SampleQuad", &LuaSampleQuad);
  lua_register(L, "SampleClear", &LuaSampleClear);
}

// With the game's script interface.
bool sRegistered = QueueFileRegistration(&RegisterSampleScene, 45);

void DrawRect(LUX* lux, float x, float y, float w, float h, uint32_t colour) {
  luxQuadRecord q;
  // The corners go in the order top-left, top-right, bottom-right, bottom-left.
  const float xs[4] = {x, x + w, x + w, x};
  const float ys[4] = {y, y, y + h, y + h};
  for (int i = 0; i < 4; ++i) {
    q.v[i].x = xs[i];
    q.v[i].y = ys[i];
    q.v[i].z = 0.5f;
    q.v[i].col = colour;
  }
  q.tex = nullptr;
  lux->Gfx_DrawQuad(q);
}

}  // namespace

void DrawSampleScene(LUX* lux) {
  if (lux == nullptr) return;
  if (gHasBackground) {
    // The background is sized from the screen at draw time, so it follows changes of the screen
    // size.
    const float w = static_cast<float>(lux->System_GetValue(ScreenWidth));
    const float h = static_cast<float>(lux->System_GetValue(ScreenHeight));
    DrawRect(lux, 0.0f, 0.0f, w, h, gBackground);
  }
  for (const SQuad& q : gQuads) DrawRect(lux, q.x, q.y, q.w, q.h, q.colour);
}

int SampleSceneQuadCount() { return static_cast<int>(gQuads.size()) + (gHasBackground ? 1 : 0); }
