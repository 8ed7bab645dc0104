// 10,000 sprite entities created from Lua ("CreateSpriteEntity"), updated and
// drawn by the entity list on the real OpenGL device (offscreen video driver
// unless SDL_VIDEODRIVER says otherwise), against the same 10,000 sprites drawn
// straight through the platform. "Time" is per frame; render frames include
// begin, clear and present with a wait for the GPU (a one-pixel read-back).
//   BM_EntityUpdate     the entity list's Update (deletion scan, 10,000 updates)
//   BM_EntityRender     the entity list's Render (sorted render list, 10,000 draws)
//   BM_EntityFrame      both, as one frame of the game
//   BM_DirectSprites    the same sprites drawn by a plain loop over the platform
//   BM_EntitySortDirty  Render after one SetZ (a full re-sort of 10,000 entities)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchPlatform.h"
#include "framework/EntityManager.h"
#include "framework/SpriteEntity.h"
#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxSprite.h"
#include "script/ScriptHost.h"
#include "src/Base/ScriptBindings.h"

namespace {

LUX* Platform() {
  static LUX* lux = StartBenchPlatform();
  return lux;
}

// The scene: 10,000 entities made by a script, 100 groups of 100 under group nodes
// at a few layers and depths, each child rotated a little.
struct Scene {
  CEntityManager list;
  bool ok = false;
  Scene() {
    if (!Platform()) return;
    CScriptHost::AddBindings(&RegisterEngineScriptBindings);
    ok = CScriptHost::Instance().DoString(R"(
      local seed = 1
      local function rnd(m) seed = (seed * 214013 + 2531011) % 4294967296; return math.floor(seed / 65536) % m end
      for g = 0, 99 do
        local group = CreateAutoRegisterEntity()
        group:SetLayer(g % 3 + 1)
        group:SetZ(g)
        for i = 0, 99 do
          local s = CreateSpriteEntity()
          s:SetSprite("")
          s:SetTextureRect(Rect(0, 0, 32, 32))
          s:SetHotSpot(16, 16)
          s:AttachTo(group)
          s:SetXY(rnd(1024), rnd(768))
          s:SetAngle((i % 7) * 0.1)
          s:SetZ(i % 5)
        end
      end
    )");
    list.Update(0.0f);  // take them in
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Present(LUX* lux) { lux->Gfx_PresentScene(); }

void BM_EntityUpdate(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("no graphics device or script failed");
  for (auto _ : state) s.list.Update(1.0f / 60.0f);
  state.counters["entities"] = static_cast<double>(s.list.GetEntities().size());
}

void BM_EntityRender(benchmark::State& state) {
  Scene& s = TheScene();
  LUX* lux = Platform();
  if (!s.ok) return state.SkipWithError("no graphics device or script failed");
  for (auto _ : state) {
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0xFF000000u);
    s.list.Render();
    Present(lux);
  }
}

void BM_EntityFrame(benchmark::State& state) {
  Scene& s = TheScene();
  LUX* lux = Platform();
  if (!s.ok) return state.SkipWithError("no graphics device or script failed");
  for (auto _ : state) {
    s.list.Update(1.0f / 60.0f);
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0xFF000000u);
    s.list.Render();
    Present(lux);
  }
}

void BM_EntitySortDirty(benchmark::State& state) {
  Scene& s = TheScene();
  LUX* lux = Platform();
  if (!s.ok) return state.SkipWithError("no graphics device or script failed");
  SOLVFramework::CEntity* first = s.list.GetEntities().front();
  for (auto _ : state) {
    first->SetZ(first->GetZ());  // marks the render order dirty
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0xFF000000u);
    s.list.Render();
    Present(lux);
  }
}

// The same sprites (same texture, size, positions, angles, order) drawn without entities.
void BM_DirectSprites(benchmark::State& state) {
  Scene& s = TheScene();
  LUX* lux = Platform();
  if (!s.ok) return state.SkipWithError("no graphics device or script failed");
  struct Item {
    luxSprite* a;
    float x, y, angle;
  };
  std::vector<Item> items;
  for (SOLVFramework::CEntity* e : s.list.GetRenderList()) {
    auto* se = dynamic_cast<SOLVFramework::CSpriteEntity*>(e);
    if (se && se->GetSprite()) items.push_back({se->GetSprite(), e->GetScrX(), e->GetScrY(), e->GetScrAngle()});
  }
  for (auto _ : state) {
    lux->Gfx_BeginScene(nullptr);
    lux->Gfx_ClearScreen(0xFF000000u);
    for (const Item& it : items) it.a->DrawTransformed(it.x, it.y, it.angle, 1.0f, 1.0f);
    Present(lux);
  }
  state.counters["sprites"] = static_cast<double>(items.size());
}

BENCHMARK(BM_EntityUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntitySortDirty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectSprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
