/*
 * Scripts add texts to a list of up to 256 entries: either a single line at a point, with an
 * alignment and an optional justify width, or a text formatted in a box. Each entry keeps the font
 * handle looked up by name from the resource manager. DrawSampleTexts renders the list in
 * insertion order, and CreateSampleTextLayer puts an entity into the scene whose Render calls it.
 */
#include "src/Base/SampleText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/luxFont.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

// When box is set, w and h give the box to format into; otherwise justifyWidth is handed to the
// font for a single-line render.
struct SText {
  Orrery::CResourceManager::FontHandle font;
  float x = 0, y = 0, w = 0, h = 0;
  int align = 0;
  std::string text;
  uint32_t colour = 0xFFFFFFFFu;
  float justifyWidth = 0;
  bool box = false;
};

constexpr std::size_t kMaxTexts = 256;
std::vector<SText> gTexts;

uint32_t ColourArg(lua_State* L, int idx, uint32_t fallback) {
  // Nil or an absent argument gives the fallback, so a script can pass nil for the colour and
  // still give a justify width after it.
  if (lua_isnoneornil(L, idx)) return fallback;
  if (lua_type(L, idx) == LUA_TNUMBER) return static_cast<uint32_t>(static_cast<int64_t>(lua_tonumber(L, idx)));
  return static_cast<uint32_t>(std::strtoul(luaL_checkstring(L, idx), nullptr, 0));
}

// Adds a text; returns false (with a warning in the log) when the font is missing.
int AddText(lua_State* L, SText t, const char* fontName) {
  // The limit is checked before the font lookup, so a full list raises a Lua error even when the
  // font is missing.
  if (gTexts.size() >= kMaxTexts) return luaL_error(L, "SampleText: too many texts");
  t.font = Orrery::CResourceManager::Instance()->GetFont(fontName);
  if (!t.font.Get()) {
    CGameLog::Instance().Warning(std::string("Sample text: font ") + fontName + " not found");
    lua_pushboolean(L, 0);
    return 1;
  }
  gTexts.push_back(std::move(t));
  lua_pushboolean(L, 1);
  return 1;
}

// SampleText(font, x, y, align, text [, colour [, justifyWidth]])
int LuaSampleText(lua_State* L) {
  SText t;
  const char* font = luaL_checkstring(L, 1);
  t.x = static_cast<float>(luaL_checknumber(L, 2));
  t.y = static_cast<float>(luaL_checknumber(L, 3));
  t.align = static_cast<int>(luaL_checkinteger(L, 4));
  t.text = luaL_checkstring(L, 5);
  t.colour = ColourArg(L, 6, 0xFFFFFFFFu);
  t.justifyWidth = static_cast<float>(luaL_optnumber(L, 7, 0.0));
  return AddText(L, std::move(t), font);
}

// SampleTextBox(font, x, y, width, height, align, text [, colour])
int LuaSampleTextBox(lua_State* L) {
  SText t;
  const char* font = luaL_checkstring(L, 1);
  t.x = static_cast<float>(luaL_checknumber(L, 2));
  t.y = static_cast<float>(luaL_checknumber(L, 3));
  t.w = static_cast<float>(luaL_checknumber(L, 4));
  t.h = static_cast<float>(luaL_checknumber(L, 5));
  t.align = static_cast<int>(luaL_checkinteger(L, 6));
  t.text = luaL_checkstring(L, 7);
  t.colour = ColourArg(L, 8, 0xFFFFFFFFu);
  t.box = true;
  return AddText(L, std::move(t), font);
}

int LuaSampleTextClear(lua_State*) {
  gTexts.clear();
  return 0;
}

void RegisterSampleText() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "SampleText", &LuaSampleText);
  lua_register(L, "SampleTextBox", &LuaSampleTextBox);
  lua_register(L, "SampleTextClear", &LuaSampleTextClear);
}

bool sRegistered = QueueFileRegistration(&RegisterSampleText, 45);

}  // namespace

void DrawSampleTexts() {
  for (SText& t : gTexts) {
    luxFont* font = t.font.Get();
    if (!font) continue;
    // The entry's justify width is set on the font only for this render, and the font's previous
    // value is restored afterwards. The colour set below stays on the font.
    const float justify = font->justifyWidth;
    font->justifyWidth = t.justifyWidth;
    font->SetColor(t.colour);
    if (t.box) font->RenderFormattedInBox(t.x, t.y, t.w, t.h, t.align, t.text);
    else font->Render(t.x, t.y, t.align, t.text);
    font->justifyWidth = justify;
  }
}

int SampleTextCount() { return static_cast<int>(gTexts.size()); }

namespace {

class CSampleTextLayer : public SOLVFramework::CEntity {
 public:
  void Render() override { DrawSampleTexts(); }
};

}  // namespace

void CreateSampleTextLayer() {
  CEntityManager* list = CEntityManager::Get();
  if (!list) return;
  auto* layer = new CSampleTextLayer();
  layer->SetName("SampleTexts");
  // Each call adds another layer entity, so calling this twice draws every text twice.
  layer->SetLayer(-0.5f);
  list->AddEntity(layer);
}
