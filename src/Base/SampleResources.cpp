/*
 * Scripts place named sprites, animations, particle systems and distortion meshes from the
 * engine's resource script into a list of up to 256 entries, each with a position and its own
 * settings. Each Sample* function looks its object up, starts it where needed and hands the entry
 * to Show, which reads the position and appends the entry. DrawSampleResources then advances and
 * draws every entry once per frame, and SampleResourcesClear empties the list.
 */
#include "src/Base/SampleResources.h"

#include <cmath>
#include <string>
#include <vector>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Engine.h"
#include "platform/core/LUX.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/drawing/luxGridMesh.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/drawing/luxSprite.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

// An entry holds one of the four objects, since each Sample* function sets only one pointer. It
// also has its own clock, time, which advances only while the entry is drawn and drives the orbit
// and the ripple.
struct SShown {
  luxSprite* sprite = nullptr;
  luxAnimation* animation = nullptr;
  luxParticleSystem* particles = nullptr;
  luxGridMesh* mesh = nullptr;
  float x = 0, y = 0, rotation = 0, scale = 1, orbit = 0, time = 0;
};

constexpr size_t kMaxShown = 256;
std::vector<SShown> gShown;

// Null when there is no engine yet, so every lookup fails and the script gets false with a
// warning.
luxScriptResources* Resources() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetResourceScriptManager() : nullptr;
}

// Common tail of the Sample* functions: the entry is shown when the resource
// script has the object, else a warning names it.
int Show(lua_State* L, SShown s, bool found, const char* kind, const char* name) {
  if (!found) {
    CGameLog::Instance().Warning(std::string("Sample resources: no ") + kind + " " + name);
    lua_pushboolean(L, 0);
    return 1;
  }
  // The position arguments are read only after the lookup succeeded, so a missing object returns
  // false even when x or y are not numbers.
  if (gShown.size() >= kMaxShown) return luaL_error(L, "Sample resources: too many objects");
  s.x = static_cast<float>(luaL_checknumber(L, 2));
  s.y = static_cast<float>(luaL_checknumber(L, 3));
  gShown.push_back(s);
  lua_pushboolean(L, 1);
  return 1;
}

// SampleResSprite(name, x, y [, rotation [, scale]]) -> boolean
int LuaSampleResSprite(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  luxScriptResources* res = Resources();
  SShown s;
  s.sprite = res ? res->FindSprite(name) : nullptr;
  s.rotation = static_cast<float>(luaL_optnumber(L, 4, 0));
  s.scale = static_cast<float>(luaL_optnumber(L, 5, 1));
  return Show(L, s, s.sprite != nullptr, "sprite", name);
}

// SampleResAnimation(name, x, y) -> boolean; the animation plays.
int LuaSampleResAnimation(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  luxScriptResources* res = Resources();
  SShown s;
  s.animation = res ? res->FindAnimation(name) : nullptr;
  if (s.animation) s.animation->Play();
  return Show(L, s, s.animation != nullptr, "animation", name);
}

// SampleParticles(name, x, y [, orbit radius]) -> boolean; the system fires
// at (x, y) and its emitter circles the point when a radius is given.
int LuaSampleParticles(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  luxScriptResources* res = Resources();
  SShown s;
  s.particles = res ? res->FindParticleSystem(name) : nullptr;
  s.orbit = static_cast<float>(luaL_optnumber(L, 4, 0));
  if (s.particles) {
    // Fired at the orbit's starting point: at time 0 the draw loop puts the emitter at (x + orbit,
    // y). For example, x = 100 and orbit = 20 start it at 120, and after about 0.79 s (2t = π/2)
    // it is at (100, y + 20).
    s.particles->FireAt(static_cast<float>(luaL_checknumber(L, 2)) + s.orbit,
                        static_cast<float>(luaL_checknumber(L, 3)));
  }
  return Show(L, s, s.particles != nullptr, "particle system", name);
}

// SampleMesh(name, x, y) -> boolean; the mesh's nodes ripple.
int LuaSampleMesh(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  luxScriptResources* res = Resources();
  SShown s;
  s.mesh = res ? res->FindDistortionMesh(name) : nullptr;
  return Show(L, s, s.mesh != nullptr, "distortion mesh", name);
}

// Only the entries go: SShown holds raw pointers, so the objects themselves are not deleted here.
int LuaSampleResourcesClear(lua_State*) {
  gShown.clear();
  return 0;
}

void RegisterSampleResources() {
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "SampleResSprite", &LuaSampleResSprite);
  lua_register(L, "SampleResAnimation", &LuaSampleResAnimation);
  lua_register(L, "SampleParticles", &LuaSampleParticles);
  lua_register(L, "SampleMesh", &LuaSampleMesh);
  lua_register(L, "SampleResourcesClear", &LuaSampleResourcesClear);
}

// With the game's script interface.
bool sRegistered = QueueFileRegistration(&RegisterSampleResources, 45);

// Every node is shifted horizontally by up to 3 units depending on its row, and vertically by up
// to 2 units depending on its column. At t = 0 the node at row 0, column 0 gets (0, 2).
void Ripple(luxGridMesh& mesh, float t) {
  for (int row = 0; row < mesh.GetRows(); ++row) {
    for (int col = 0; col < mesh.GetColumns(); ++col) {
      float dx = 3.0f * std::sin(t * 3.0f + row * 0.9f);
      float dy = 2.0f * std::cos(t * 2.0f + col * 0.8f);
      mesh.SetNodeDisplacement(col, row, dx, dy, 0);
    }
  }
}

}  // namespace

void DrawSampleResources(LUX* lux) {
  if (!lux || gShown.empty()) return;
  // Entries are animated with the frame delta only here, so nothing moves on frames where this is
  // not called.
  const float dt = lux->GetFrameDelta();
  for (SShown& s : gShown) {
    s.time += dt;
    if (s.sprite) s.sprite->DrawTransformed(s.x, s.y, s.rotation, s.scale, 0.0f);
    if (s.animation) {
      s.animation->Advance(dt);
      s.animation->DrawAt(s.x, s.y);
    }
    if (s.particles) {
      if (s.orbit > 0.0f) {
        s.particles->SetEmitterPosition(s.x + s.orbit * std::cos(s.time * 2.0f),
                                        s.y + s.orbit * std::sin(s.time * 2.0f));
      }
      s.particles->Step(dt);
      s.particles->DrawParticles();
    }
    if (s.mesh) {
      Ripple(*s.mesh, s.time);
      s.mesh->DrawAt(s.x, s.y);
    }
  }
}
