// Proxies made per second (`newproxy`), each let go at once, in the engine's
// script state against their floors:
//  - plain `newproxy()` (no metatable, no finalizer) in the engine's state:
//    the floor of making a userdata through the engine's newproxy;
//  - `newproxy(true)` given a finalizer (__gc) in a bare state with the C
//    library's allocator: what Lua's own collector does, finalizers inside it;
//  - the same in the engine's state: the stand-in of the metatable, the note
//    the collector takes, and the finalizers run inside newproxy and
//    collectgarbage when many are due and at the safe point (each iteration
//    ends with the host's RunDueFinalizers, as a frame's start);
//  - objects of a class a script declared, with and without `__finalize`.
// The scripts' memory after the run is reported as a counter ("KB held").
#include <benchmark/benchmark.h>

#include "script/ScriptHost.h"

namespace {

constexpr int kPerRun = 10000;

constexpr char kChunk[] =
    "local function counted() finalized = (finalized or 0) + 1 end\n"
    "function PlainProxies(n) for i = 1, n do local p = newproxy() end end\n"
    "function ProxiesWithGc(n)\n"
    "  for i = 1, n do local p = newproxy(true) getmetatable(p).__gc = counted end\n"
    "end\n";

constexpr char kClassChunk[] =
    "class 'Plain'\n"
    "function Plain:__init() end\n"
    "class 'Finalized'\n"
    "function Finalized:__init() end\n"
    "function Finalized:__finalize() finalized = (finalized or 0) + 1 end\n"
    "function PlainObjects(n) for i = 1, n do local o = Plain() end end\n"
    "function FinalizedObjects(n) for i = 1, n do local o = Finalized() end end\n";

void Run(benchmark::State& state, lua_State* L, const char* function, bool safePoints) {
  for (auto _ : state) {
    lua_getglobal(L, function);
    lua_pushinteger(L, kPerRun);
    lua_call(L, 1, 0);
    if (safePoints) CScriptHost::Instance().RunDueFinalizers();
  }
  state.SetItemsProcessed(state.iterations() * kPerRun);
  state.counters["KB held"] = lua_gc(L, LUA_GCCOUNT, 0);
}

lua_State* Host() {
  static bool prepared = false;
  CScriptHost& host = CScriptHost::Instance();
  if (!prepared) {
    prepared = true;
    host.DoString(kChunk);
    host.DoString(kClassChunk);
  }
  return host.GetState();
}

void BM_FloorPlainNewproxy(benchmark::State& state) { Run(state, Host(), "PlainProxies", true); }

void BM_FloorStockLuaProxiesWithGc(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, kChunk);
  Run(state, L, "ProxiesWithGc", false);
  lua_close(L);
}

void BM_ProxiesWithGc(benchmark::State& state) { Run(state, Host(), "ProxiesWithGc", true); }

void BM_FloorObjectsWithoutFinalize(benchmark::State& state) { Run(state, Host(), "PlainObjects", true); }

void BM_ObjectsWithFinalize(benchmark::State& state) { Run(state, Host(), "FinalizedObjects", true); }

BENCHMARK(BM_FloorPlainNewproxy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorStockLuaProxiesWithGc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProxiesWithGc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorObjectsWithoutFinalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsWithFinalize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
