// A level of 300 objects with the mouse moving every frame: the play field's
// tracking step (hit test plus the level script's hover callbacks) and the bare
// hit test, against a floor in the same run: a plain loop over 300 rectangles
// with one alpha byte read each. And the reference's loop over the objects
// from a script ("for object in play_field:GetObjects() do"), against a floor
// of the same script loop over a table of the objects made before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchPlatform.h"
#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/Application.h"
#include "Orrery/Engine/ObjectHitTest.h"
#include "framework/EntityManager.h"
#include "gui/GuiInput.h"
#include "platform/pictures/TextureLoad.h"
#include "src/Base/ScriptBindings.h"
#include "src/Game/GameObject.h"
#include "src/Game/PlayField.h"
#include "src/Game/ScriptObjectHolder.h"

namespace {

// Each object is a kSide x kSide square, 64 pixels a side.
constexpr int kObjects = 300;
constexpr int kSide = 64;

// Gives the same position for the frame and platform mouse, with no keys held and no text typed,
// so only movement reaches the play field.
struct MovingMouse : Orrery::IGuiInput {
  float x = 0, y = 0;
  void GetFrameMouse(float& ox, float& oy) override {
    ox = x;
    oy = y;
  }
  void GetPlatformMouse(float& ox, float& oy) override {
    ox = x;
    oy = y;
  }
  bool KeyDown(int) override { return false; }
  bool KeyReleased(int) override { return false; }
  bool KeyHeld(int) override { return false; }
  int ControlCharacter() override { return 0; }
  std::string TypedText() override { return {}; }
  // Frame 100 gives (700 % 1024, 1300 % 768) = (700, 532). The unequal steps sweep the pointer
  // over a 1024 x 768 area instead of along one line.
  void Step(int frame) {
    x = static_cast<float>((frame * 7) % 1024);
    y = static_cast<float>((frame * 13) % 768);
  }
};

// A level with no screens that never refuses a find and accepts every found object. Its script
// object is the Lua table the scene fills in.
struct Level : CPlayFieldLevel {
  CScriptedGameScreen::SScriptObject script;
  Orrery::CGameScreen* GetLevelGameScreen() override { return nullptr; }
  const CScriptedGameScreen::SScriptObject* GetScriptObject() override { return &script; }
  CScriptedGameScreen* GetPanel() override { return nullptr; }
  CScriptedGameScreen* GetInventory() override { return nullptr; }
  bool RefusesFind(CGameObject*) override { return false; }
  bool OnObjectFound(CGameObject*) override { return true; }
};

// Object i's place: a 20 x 15 grid over the screen, depths varied.
float PlaceX(int i) { return 25.0f + static_cast<float>(i % 20) * 50.0f; }
// Integer division puts the 300 objects in rows 0 to 14, so centres run from 25 to 975 across and
// 25 to 725 down.
float PlaceY(int i) { return 25.0f + static_cast<float>(i / 20) * 50.0f; }

// Every third byte of the 4096 is zeroed, 1366 in all, so about a third of each object's pixels
// are transparent.
std::vector<uint8_t> Alpha() {
  std::vector<uint8_t> alpha(kSide * kSide, 0xFF);
  for (int i = 0; i < kSide * kSide; i += 3) alpha[static_cast<size_t>(i)] = 0;
  return alpha;
}

struct Scene {
  CEntityManager list;
  Level level;
  CPlayField* field = nullptr;
  MovingMouse mouse;
  // Factory, input and bindings are set before the script runs and objects are made. The script
  // gives bench_level empty handlers, so the hover callbacks are called but do no work.
  Scene() {
    Orrery::CApplication::SetFactory(std::make_shared<Orrery::CFactory>());
    Orrery::SetGuiInput(&mouse);
    CScriptHost::AddBindings(&RegisterEngineScriptBindings);
    CScriptHost& host = CScriptHost::Instance();
    host.DoString(
        "bench_level = {}\n"
        "function bench_level:OnDefaultMouseMove(a, b) end\n"
        "function bench_level:OnDefaultObjectMouseEnter(o) end\n"
        "function bench_level:OnDefaultObjectMouseLeave(o) end\n"
        "function bench_level:OnUpdateCursorOverObject(o) end\n"
        "function bench_level:OnDefaultUpdate(dt) end\n");
    lua_State* L = host.GetState();
    // Pushes the table, wraps it as a luabind object held by the level, then pops it to leave the
    // Lua stack as it was.
    lua_getglobal(L, "bench_level");
    level.script.value = luabind::object(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    field = new CPlayField(&level);
    const std::vector<uint8_t> alpha = Alpha();
    for (int i = 0; i < kObjects; ++i) {
      Orrery::CAnimation* p = Orrery::CAnimation::CreateEmpty(kSide, kSide);
      SetTextureAlpha(p->GetTexture(), kSide, kSide, alpha);
      // Depths are (i % 7) x 0.1, from 0 to 0.6.
      field->CreateObject("o" + std::to_string(i), p, PlaceX(i), PlaceY(i), static_cast<float>(i % 7) * 0.1f, 0, 1, 1);
    }
    list.Update(0);
  }
  // The global input is cleared because the mouse it points at dies with the scene. The level's
  // reference to the Lua table is also dropped.
  ~Scene() {
    Orrery::SetGuiInput(nullptr);
    level.script.value = luabind::object();
  }
};

void BM_PlayFieldTrackingStep(benchmark::State& state) {
  if (!StartBenchPlatform()) return state.SkipWithError("no graphics device");
  Scene scene;
  int frame = 0;
  for (auto _ : state) {
    scene.mouse.Step(++frame);
    scene.field->Update(1.0f / 60);
  }
}

void BM_HitTest300(benchmark::State& state) {
  if (!StartBenchPlatform()) return state.SkipWithError("no graphics device");
  Scene scene;
  int frame = 0;
  // Taken once outside the loop. The empty ignored set excludes no object.
  const std::vector<CGameObject*>& objects = scene.field->GetObjects();
  const std::set<std::string> ignored;
  for (auto _ : state) {
    scene.mouse.Step(++frame);
    benchmark::DoNotOptimize(Orrery::FindObjectByPos(scene.mouse.x, scene.mouse.y, objects, ignored));
  }
}

void RunScriptLoop(benchmark::State& state, const char* function) {
  if (!StartBenchPlatform()) return state.SkipWithError("no graphics device");
  Scene scene;
  CScriptHost& host = CScriptHost::Instance();
  // WalkObjects asks play_field for its objects on every call, while WalkTable walks
  // bench_objects, which is built once by the third line before timing. Both sum GetX over the
  // same objects.
  host.DoString(
      "function WalkObjects() local x = 0 for o in play_field:GetObjects() do x = x + o:GetX() end return x end\n"
      "function WalkTable() local x = 0 for _, o in ipairs(bench_objects) do x = x + o:GetX() end return x end\n"
      "bench_objects = {} for o in play_field:GetObjects() do bench_objects[#bench_objects + 1] = o end");
  for (auto _ : state) benchmark::DoNotOptimize(host.CallFunction<double>(function));
  // Drops the table and collects it so the script keeps no objects after the scene ends.
  host.DoString("bench_objects = nil collectgarbage()");
}

void BM_ObjectsLoop300(benchmark::State& state) { RunScriptLoop(state, "WalkObjects"); }
void BM_FloorTableLoop300(benchmark::State& state) { RunScriptLoop(state, "WalkTable"); }

void BM_FloorRectanglesAndOneAlphaRead(benchmark::State& state) {
  const std::vector<uint8_t> alpha = Alpha();
  MovingMouse mouse;
  int frame = 0;
  for (auto _ : state) {
    mouse.Step(++frame);
    int best = -1;
    for (int i = 0; i < kObjects; ++i) {
      // Each square is centred on its place. At mouse (700, 532), object 213 gets lx 57, ly 39,
      // index 2553, which is a multiple of 3 and so transparent. Object 214 gets lx 7, ly 39,
      // index 2503, which is opaque. Best is 214.
      const float lx = mouse.x - PlaceX(i) + kSide / 2, ly = mouse.y - PlaceY(i) + kSide / 2;
      if (lx < 0 || ly < 0 || lx >= kSide || ly >= kSide) continue;
      // The highest-index opaque hit wins, with no regard to depth.
      if (alpha[static_cast<size_t>(static_cast<int>(ly) * kSide + static_cast<int>(lx))]) best = i;
    }
    benchmark::DoNotOptimize(best);
  }
}

}  // namespace

// The floor is registered first so that it is reported ahead of the hit test it bounds.
BENCHMARK(BM_FloorRectanglesAndOneAlphaRead);
BENCHMARK(BM_HitTest300);
BENCHMARK(BM_PlayFieldTrackingStep);
BENCHMARK(BM_FloorTableLoop300);
BENCHMARK(BM_ObjectsLoop300);
BENCHMARK_MAIN();
