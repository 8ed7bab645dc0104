// Script functions of the engine against their floors, in the same run:
//  - a global function called from Lua ("bitwise_and", "GetRandomFloat")
//    against a bare Lua C function doing the same work;
//  - the sprite point test against a direct read of the alpha copy.
#include <benchmark/benchmark.h>

#include <vector>

#include "Orrery/Engine/ScriptUtilities.h"
#include "platform/core/LUX.h"
#include "platform/drawing/luxSprite.h"
#include "platform/pictures/TextureLoad.h"
#include "script/ScriptHost.h"
#include "src/Base/GameAppBindings.h"

namespace {

constexpr int kCallsPerRun = 1000;

int BareAnd(lua_State* L) {
  const auto a = static_cast<int32_t>(static_cast<int64_t>(lua_tonumber(L, 1)));
  const auto b = static_cast<int32_t>(static_cast<int64_t>(lua_tonumber(L, 2)));
  lua_pushnumber(L, a & b);
  return 1;
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  // The running engine holds the platform interface; so does this program.
  static LUX* platform = CreateLuxInterface(LUX_INTERFACE_VERSION);
  benchmark::DoNotOptimize(platform);
  RegisterBitwiseScriptFunctions();
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "bare_and", &BareAnd);
  CScriptHost::Instance().DoString(
      "function RunBare(n) local x = 0 for i = 1, n do x = bare_and(i, 255) end return x end\n"
      "function RunBitwise(n) local x = 0 for i = 1, n do x = bitwise_and(i, 255) end return x end\n"
      "function RunRandom(n) local x = 0 for i = 1, n do x = GetRandomFloat(0, 1) end return x end");
}

void RunLoop(benchmark::State& state, const char* function) {
  Prepare();
  CScriptHost& host = CScriptHost::Instance();
  for (auto _ : state) benchmark::DoNotOptimize(host.CallFunction<double>(function, kCallsPerRun));
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_FloorBareCFunctionFromLua(benchmark::State& state) { RunLoop(state, "RunBare"); }
void BM_BitwiseAndFromLua(benchmark::State& state) { RunLoop(state, "RunBitwise"); }
void BM_GetRandomFloatFromLua(benchmark::State& state) { RunLoop(state, "RunRandom"); }

// A 64 x 64 picture with a checkerboard alpha, the sprite over all of it.
HTEXTURE AlphaPicture() {
  static HTEXTURE tex = [] {
    std::vector<uint8_t> alpha(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) alpha[i] = ((i / 64 + i % 64) & 1) ? 255 : 0;
    HTEXTURE t = reinterpret_cast<HTEXTURE>(uintptr_t{0x5151});
    SetTextureAlpha(t, 64, 64, alpha);
    return t;
  }();
  return tex;
}

void BM_FloorAlphaCopyRead(benchmark::State& state) {
  HTEXTURE tex = AlphaPicture();
  int i = 0;
  for (auto _ : state) {
    uint8_t a = 0;
    benchmark::DoNotOptimize(GetTextureAlphaAt(tex, i & 63, (i >> 6) & 63, a));
    benchmark::DoNotOptimize(a);
    ++i;
  }
}

void BM_TestSpritePoint(benchmark::State& state) {
  luxSprite sprite(AlphaPicture(), 0, 0, 64, 64);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Orrery::TestSpritePoint(sprite, static_cast<float>(i & 63), static_cast<float>((i >> 6) & 63)));
    ++i;
  }
}

BENCHMARK(BM_FloorBareCFunctionFromLua);
BENCHMARK(BM_BitwiseAndFromLua);
BENCHMARK(BM_GetRandomFloatFromLua);
BENCHMARK(BM_FloorAlphaCopyRead);
BENCHMARK(BM_TestSpritePoint);

}  // namespace

BENCHMARK_MAIN();
