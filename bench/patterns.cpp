// The engine's pattern functions (string.find, match, gmatch, gsub:
// script/PatternMatching.h) against their floor, Lua 5.1's own functions,
// called from the same script loop in the same state (the engine's, with its
// allocator): the same work through the library's matcher. Each benchmark runs
// one workload a script might run every frame:
//  - Find: a "key = value" line taken apart with captures, anchored;
//  - Match: a date's three numbers;
//  - Gmatch: the words of a 1 KB text;
//  - Gsub: the runs of blanks of a 1 KB text made one blank;
//  - Backtrack: ".-b" on 1,000 characters without a "b" (every start tried,
//    each to the end: the matcher's inner loop).
// Argument 0 is the library's own (the floor), 1 the engine's.
#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptHost.h"

namespace {

constexpr int kCallsPerRun = 1000;

constexpr char kChunk[] = R"(
local words = {}
for i = 1, 160 do words[i] = (i % 7 == 0) and 'and  then' or ('word' .. i) end
PatternText = table.concat(words, ' ')
PatternLong = string.rep('a', 1000)

local function loops(find, match, gmatch, gsub)
  return {
    Find = function(n)
      local k
      for i = 1, n do k = select(3, find('colour_depth   =  thirty2', '^(%w+)%s*=%s*(%w+)$')) end
      return k
    end,
    Match = function(n)
      local y
      for i = 1, n do y = match('saved on 2024-06-11 at noon', '(%d+)-(%d+)-(%d+)') end
      return y
    end,
    Gmatch = function(n)
      local count = 0
      for i = 1, n do for w in gmatch(PatternText, '%a+') do count = count + 1 end end
      return count
    end,
    Gsub = function(n)
      local s
      for i = 1, n do s = gsub(PatternText, '%s+', ' ') end
      return s
    end,
    Backtrack = function(n)
      local r
      for i = 1, n do r = find(PatternLong, '.-b') end
      return r
    end,
  }
end

-- The library's own functions are the upvalues of the engine's (read from
-- C before this chunk runs).
PatternLoops = {
  [0] = loops(LibraryFind, LibraryMatch, LibraryGmatch, LibraryGsub),
  [1] = loops(string.find, string.match, string.gmatch, string.gsub),
}
)";

lua_State* Prepare() {
  static lua_State* L = nullptr;
  if (L != nullptr) return L;
  CScriptHost& host = CScriptHost::Instance();
  L = host.GetState();
  lua_getglobal(L, "string");
  const char* const names[][2] = {
      {"find", "LibraryFind"}, {"match", "LibraryMatch"}, {"gmatch", "LibraryGmatch"}, {"gsub", "LibraryGsub"}};
  for (const auto& name : names) {
    lua_getfield(L, -1, name[0]);
    if (lua_getupvalue(L, -1, 1) != nullptr) lua_setglobal(L, name[1]);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  host.DoString(kChunk);
  return L;
}

void Run(benchmark::State& state, const char* workload, int perRun) {
  lua_State* L = Prepare();
  for (auto _ : state) {
    lua_getglobal(L, "PatternLoops");
    lua_rawgeti(L, -1, static_cast<int>(state.range(0)));
    lua_getfield(L, -1, workload);
    lua_pushinteger(L, perRun);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_toboolean(L, -1));
    lua_pop(L, 3);
  }
  state.SetItemsProcessed(state.iterations() * perRun);
  state.SetLabel(state.range(0) == 0 ? "Lua's own (floor)" : "engine's");
}

void BM_Find(benchmark::State& state) { Run(state, "Find", kCallsPerRun); }
void BM_Match(benchmark::State& state) { Run(state, "Match", kCallsPerRun); }
void BM_Gmatch(benchmark::State& state) { Run(state, "Gmatch", kCallsPerRun / 10); }
void BM_Gsub(benchmark::State& state) { Run(state, "Gsub", kCallsPerRun / 10); }
void BM_Backtrack(benchmark::State& state) { Run(state, "Backtrack", kCallsPerRun / 100); }

BENCHMARK(BM_Find)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Match)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gmatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gsub)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Backtrack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
