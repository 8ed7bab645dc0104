// Script functions of the engine against their floors, in the same run:
//  - a global function called from Lua ("bitwise_and", "GetRandomFloat")
//    against a bare Lua C function doing the same work;
//  - the sprite scene's per-frame loop (bench/scenes/sprites: move, bounce,
//    e:SetXY) over N entities, against the same loop calling a bare Lua C
//    method on a plain userdata (the floor), and against the loop with no call
//    at all (what the interpreter alone costs);
//  - a bound constructor called from Lua ("Vector(x, y)") against a bare Lua
//    C function that makes a userdata of two floats;
//  - the sprite point test against a direct read of the alpha copy;
//  - a script that allocates, through the host's allocator, against the same
//    script in a bare state with the C library's allocator; and the check of
//    the process's memory left that ends each frame's update.
#include <benchmark/benchmark.h>

#include <new>
#include <string>
#include <vector>

#include "Orrery/Engine/ScriptUtilities.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX.h"
#include "platform/drawing/luxSprite.h"
#include "platform/os/OutOfMemory.h"
#include "platform/pictures/TextureLoad.h"
#include "script/ScriptHost.h"
#include "src/Base/ScriptBindings.h"

namespace {

constexpr int kCallsPerRun = 1000;

int BareAnd(lua_State* L) {
  const auto a = static_cast<int32_t>(static_cast<int64_t>(lua_tonumber(L, 1)));
  const auto b = static_cast<int32_t>(static_cast<int64_t>(lua_tonumber(L, 2)));
  lua_pushnumber(L, a & b);
  return 1;
}

// The floor of a constructor: a userdata of two floats, without a class.
int BareNewPoint(lua_State* L) {
  auto* p = static_cast<float*>(lua_newuserdata(L, 2 * sizeof(float)));
  p[0] = static_cast<float>(lua_tonumber(L, 1));
  p[1] = static_cast<float>(lua_tonumber(L, 2));
  return 1;
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  // The running engine holds the platform interface; so does this program.
  static LUX* platform = CreateLuxInterface(LUX_INTERFACE_VERSION);
  benchmark::DoNotOptimize(platform);
  CScriptHost::AddBindings(&RegisterEngineScriptBindings);
  lua_State* L = CScriptHost::Instance().GetState();
  lua_register(L, "bare_and", &BareAnd);
  lua_register(L, "bare_new_point", &BareNewPoint);
  CScriptHost::Instance().DoString(
      "function RunBare(n) local x = 0 for i = 1, n do x = bare_and(i, 255) end return x end\n"
      "function RunBitwise(n) local x = 0 for i = 1, n do x = bitwise_and(i, 255) end return x end\n"
      "function RunRandom(n) local x = 0 for i = 1, n do x = GetRandomFloat(0, 1) end return x end\n"
      // A bound constructor (the object it makes is checked first:
      // docs/scripting.md, "The object a constructor makes").
      "function RunBareNewPoint(n) local x for i = 1, n do x = bare_new_point(i, 2) end return n end\n"
      "function RunConstructVector(n) local x for i = 1, n do x = Vector(i, 2) end return n end\n"
      // A binding that takes a script value (a luabind::object made from its
      // argument): on the main thread and inside a coroutine, whose values
      // look the main thread up (docs/scripting.md, "Script values made in a
      // coroutine").
      "local from, to = Vector(0, 0), Vector(1, 1)\n"
      "function RunObjectArgument(n) local x = 0 for i = 1, n do x = from:Angle(to) end return x end\n"
      "function RunObjectArgumentInCoroutine(n)\n"
      "  return coroutine.wrap(function() return RunObjectArgument(n) end)()\n"
      "end");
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
void BM_FloorBareNewPointFromLua(benchmark::State& state) { RunLoop(state, "RunBareNewPoint"); }
void BM_ConstructVectorFromLua(benchmark::State& state) { RunLoop(state, "RunConstructVector"); }
void BM_ObjectArgumentFromLua(benchmark::State& state) { RunLoop(state, "RunObjectArgument"); }
void BM_ObjectArgumentInCoroutine(benchmark::State& state) { RunLoop(state, "RunObjectArgumentInCoroutine"); }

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
    benchmark::DoNotOptimize(
        Orrery::TestSpritePoint(sprite, static_cast<float>(i & 63), static_cast<float>((i >> 6) & 63)));
    ++i;
  }
}

// A bare object with a position, and its SetXY as a bare Lua C method: the
// least a script call that stores a position can cost.
struct BarePoint {
  float x = 0, y = 0;
};

int BarePointSetXY(lua_State* L) {
  auto* p = static_cast<BarePoint*>(lua_touserdata(L, 1));
  if (!p || !lua_isnumber(L, 2) || !lua_isnumber(L, 3)) return luaL_error(L, "SetXY: bad arguments");
  p->x = static_cast<float>(lua_tonumber(L, 2));
  p->y = static_cast<float>(lua_tonumber(L, 3));
  return 0;
}

int NewBarePoint(lua_State* L) {
  new (lua_newuserdata(L, sizeof(BarePoint))) BarePoint;
  luaL_getmetatable(L, "BarePoint");
  lua_setmetatable(L, -2);
  return 1;
}

// The scene's loop over COUNT objects made by `make`; MoveAll(withCall) runs one frame.
void PrepareMoveLoop(int count, const char* make) {
  static int made = 0;
  static std::string maker;
  if (made == count && maker == make) return;
  lua_State* L = CScriptHost::Instance().GetState();
  static bool registered = false;
  if (!registered) {
    registered = true;
    luaL_newmetatable(L, "BarePoint");
    lua_newtable(L);
    lua_pushcfunction(L, &BarePointSetXY);
    lua_setfield(L, -2, "SetXY");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_register(L, "NewBarePoint", &NewBarePoint);
    CScriptHost::Instance().DoString(R"(
      local W, H, STEP, SIZE = 1024, 768, 1 / 60, 4
      local sprites, xs, ys, vxs, vys
      function MakeMoving(count, make)
        local seed = 1
        local function rnd(m) seed = (seed * 214013 + 2531011) % 4294967296; return math.floor(seed / 65536) % m end
        sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}
        collectgarbage()
        for i = 1, count do
          sprites[i] = make()
          xs[i], ys[i] = SIZE / 2 + rnd(W - SIZE), SIZE / 2 + rnd(H - SIZE)
          vxs[i], vys[i] = rnd(201) - 100, rnd(201) - 100
          sprites[i]:SetXY(xs[i], ys[i])
        end
      end
      function MoveAll(withCall)
        local half = SIZE / 2
        local maxX, maxY = W - half, H - half
        local count = #sprites
        if withCall then
          for i = 1, count do
            local x, y = xs[i] + vxs[i] * STEP, ys[i] + vys[i] * STEP
            if x < half or x > maxX then vxs[i] = -vxs[i] end
            if y < half or y > maxY then vys[i] = -vys[i] end
            xs[i], ys[i] = x, y
            sprites[i]:SetXY(x, y)
          end
        else
          for i = 1, count do
            local x, y = xs[i] + vxs[i] * STEP, ys[i] + vys[i] * STEP
            if x < half or x > maxX then vxs[i] = -vxs[i] end
            if y < half or y > maxY then vys[i] = -vys[i] end
            xs[i], ys[i] = x, y
          end
        end
        return count
      end
    )");
  }
  CScriptHost::Instance().DoString("MakeMoving(" + std::to_string(count) + ", " + make + ")");
  made = count;
  maker = make;
}

void RunMoveLoop(benchmark::State& state, const char* make, bool withCall) {
  Prepare();
  static CEntityManager list;  // takes the entities in (as the game's list does)
  PrepareMoveLoop(static_cast<int>(state.range(0)), make);
  list.Update(0.0f);
  CScriptHost& host = CScriptHost::Instance();
  for (auto _ : state) benchmark::DoNotOptimize(host.CallFunction<double>("MoveAll", withCall));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FloorMoveLoopNoCall(benchmark::State& state) { RunMoveLoop(state, "NewBarePoint", false); }
void BM_FloorMoveLoopBareSetXY(benchmark::State& state) { RunMoveLoop(state, "NewBarePoint", true); }
void BM_MoveLoopEntitySetXY(benchmark::State& state) { RunMoveLoop(state, "CreateSpriteEntity", true); }

// Scripts that allocate (small tables and strings, the garbage collected as it
// goes) through the host's allocator, which counts, bounds and watches the
// process's memory left, against the same chunk in a bare state with the C
// library's allocator (the floor).
constexpr char kAllocatingChunk[] =
    "function Allocate(n) local t for i = 1, n do t = {i, tostring(i)} end return #t end";

void RunAllocating(benchmark::State& state, lua_State* L) {
  for (auto _ : state) {
    lua_getglobal(L, "Allocate");
    lua_pushinteger(L, kCallsPerRun);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_FloorAllocatingBareState(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, kAllocatingChunk);
  RunAllocating(state, L);
  lua_close(L);
}

void BM_AllocatingScript(benchmark::State& state) {
  Prepare();
  lux::os::InstallMemoryReserve();  // as the game keeps it: the memory left is watched
  CScriptHost::Instance().DoString(kAllocatingChunk);
  RunAllocating(state, CScriptHost::Instance().GetState());
}

// The check of the process's memory left that ends each frame's update.
void BM_MemoryHeadroomCheck(benchmark::State& state) {
  lux::os::InstallMemoryReserve();
  for (auto _ : state) benchmark::DoNotOptimize(lux::os::CheckHeadroom());
}

BENCHMARK(BM_FloorAllocatingBareState);
BENCHMARK(BM_AllocatingScript);
BENCHMARK(BM_MemoryHeadroomCheck);
BENCHMARK(BM_FloorMoveLoopNoCall)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorMoveLoopBareSetXY)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveLoopEntitySetXY)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorBareCFunctionFromLua);
BENCHMARK(BM_BitwiseAndFromLua);
BENCHMARK(BM_GetRandomFloatFromLua);
BENCHMARK(BM_FloorBareNewPointFromLua);
BENCHMARK(BM_ConstructVectorFromLua);
BENCHMARK(BM_ObjectArgumentFromLua);
BENCHMARK(BM_ObjectArgumentInCoroutine);
BENCHMARK(BM_FloorAlphaCopyRead);
BENCHMARK(BM_TestSpritePoint);

}  // namespace

BENCHMARK_MAIN();
