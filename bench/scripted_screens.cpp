// Scripted screens ended in one frame beside a large script heap: each
// screen's end has what its script object held collected before its memory
// goes (two full collections), so the frame once cost screens x heap (a
// generated program with a 380 MB heap that ended many screens in one frame
// spent minutes in it, deaf to SIGTERM). Ranges: the screens ended, the heap
// in MB (strings kept in a table). The time is that of the frame whose
// deletion pass ends them; the floor is the pair of full collections of the
// same heap alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Engine/Application.h"
#include "framework/EntityManager.h"
#include "script/ScriptHost.h"
#include "src/Base/ScriptBindings.h"
#include "src/Game/GameObject.h"
#include "src/Game/ScriptedGameScreen.h"

namespace fs = std::filesystem;

namespace {

struct Scene {
  fs::path folder;
  std::string script;
  Scene() {
    Orrery::CApplication::SetFactory(std::make_shared<Orrery::CFactory>());
    CScriptHost::AddBindings(&RegisterEngineScriptBindings);
    folder = fs::temp_directory_path() / ("lumaris-bench-screens-" + std::to_string(getpid()));
    fs::create_directories(folder);
    script = (folder / "Shelf.lua").string();
    std::ofstream(script) << "function CShelf(className, screen)\n"
                             "  return { screen = screen, items = { 1, 2, 3 } }\n"
                             "end\n";
  }
  ~Scene() { fs::remove_all(folder); }
  // A heap of about `mb` MB: strings of about 1 KB kept in a table (their
  // text varies along them: Lua hashes a long string by a sample of its bytes).
  static void Heap(int mb) {
    CScriptHost::Instance().DoString("heap = {} for i = 1, " + std::to_string(mb * 1024) +
                                     " do heap[i] = string.rep(i .. ' ', 150) end");
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_EndScriptedScreensInOneFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  const int screens = static_cast<int>(state.range(0));
  Scene::Heap(static_cast<int>(state.range(1)));
  CEntityManager list;
  const uint64_t before = CScriptHost::Instance().FullCollections();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CScriptedGameScreen*> made;
    for (int i = 0; i < screens; ++i) made.push_back(CreateScriptedScreen(scene.script, "CShelf"));
    list.Update(0);
    for (CScriptedGameScreen* s : made) s->Destroy();
    state.ResumeTiming();
    list.Update(0);  // the frame that ends them
  }
  state.counters["collections per frame"] =
      benchmark::Counter(static_cast<double>(CScriptHost::Instance().FullCollections() - before) /
                         static_cast<double>(state.iterations()));
  CScriptHost::Instance().DoString("heap = nil");
  CScriptHost::Instance().CollectGarbage();
}
BENCHMARK(BM_EndScriptedScreensInOneFrame)
    ->Args({1, 100})
    ->Args({20, 100})
    ->Args({20, 380})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_FloorTwoCollections(benchmark::State& state) {
  TheScene();
  Scene::Heap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CScriptHost::Instance().CollectGarbage();
    CScriptHost::Instance().CollectGarbage();
  }
  CScriptHost::Instance().DoString("heap = nil");
  CScriptHost::Instance().CollectGarbage();
}
BENCHMARK(BM_FloorTwoCollections)->Arg(100)->Arg(380)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
