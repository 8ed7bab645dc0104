#include "script/ScriptHost.h"

#include <cxxabi.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>

#include <luabind/bound_call.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>
#include <luabind/object.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "platform/core/LUX_Gfx.h"
#include "platform/core/ScriptLocation.h"
#include "platform/os/OutOfMemory.h"
#include "platform/os/PathResolver.h"
#include "script/CheckedPointer.h"
#include "script/ChunkLoader.h"
#include "script/DebugLibrary.h"
#include "script/Finalizers.h"
#include "script/LibraryChecks.h"
#include "script/LibraryWrappers.h"
#include "script/LuabindErrors.h"
#include "script/ScriptErrors.h"
#include "script/ScriptOperators.h"
#include "script/ScriptRegistry.h"
#include "script/ScriptValueKeeper.h"
#include "script/StopRules.h"

namespace {

CScriptHost* gScriptHost = nullptr;
// The thread that entered the state last (GetState): the only one that may
// look at its stack. Start-up runs a first script on a thread of its own; the
// frames run them on the main thread.
std::atomic<std::thread::id> gScriptThread;

// Console lines kept while no console exists; the oldest go first beyond this.
constexpr std::size_t kMaxPendingConsoleLines = 1000;

// Takes the classes scripts made out of the close's finalization, to the end of
// it (below, with the host's making).
void DeferLuaClasses(lua_State* L);

// The stack depth at which PrepareCall refuses more values.
constexpr int kMaxStackValues = 8000;

// The error of a script stopped because the process's memory ran out. The
// state keeps the string, so raising it makes no allocation.
const char kStoppedForMemory[] = "the game ran out of memory: the script is stopped";

// Rounds of the finalizers of the proxies alive when the game ends (each may
// make more).
constexpr int kFinalizerRoundsAtTheEnd = 8;
// The most finalizers the end of the game runs, in all its rounds.
constexpr int kFinalizersAtTheEnd = 16 * script::kFinalizersPerSafePoint;

// The error value of a script stopped by os.exit: a light userdata of this
// address, which no script can make (and raising it makes no allocation).
const char kExitStop = 0;

// Who answers a script's os.exit (the engine), or none.
void (*gExitListener)() = nullptr;

// The debug library's own traceback, taken when the state is made, before any
// script runs: the message handler's traceback (LuaTraceback). The global
// "debug.traceback" is the scripts' to replace; called from the handler, a
// script's function ran outside the scripts' memory bound (the engine's own
// steps), and a broken one took the traceback from every report.
lua_CFunction gLibraryTraceback = nullptr;
int gLibraryTracebackRef = LUA_NOREF;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Replaces every occurrence of `search` (compared without regard to letter case)
// with `replacement`; replaced text is not searched again.
std::string ReplaceAllNoCase(const std::string& text, const std::string& search, const std::string& replacement) {
  if (search.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool match = i + search.size() <= text.size();
    for (std::size_t k = 0; match && k < search.size(); ++k) match = UpperAscii(text[i + k]) == UpperAscii(search[k]);
    if (match) {
      out += replacement;
      i += search.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The text of an error value: strings and numbers as Lua writes them.
std::string ErrorText(lua_State* L, int idx) {
  int type = lua_type(L, idx);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    std::size_t len = 0;
    lua_pushvalue(L, idx);  // tolstring converts numbers in place: work on a copy
    const char* s = lua_tolstring(L, -1, &len);
    std::string text(s, len);
    lua_pop(L, 1);
    return text;
  }
  return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

// Whether the value can be called: a function, or a value with a __call metamethod.
bool IsCallable(lua_State* L, int idx) {
  if (lua_isfunction(L, idx)) return true;
  if (!luaL_getmetafield(L, idx, "__call")) return false;
  lua_pop(L, 1);
  return true;
}

// "(method 'OnDefaultUpdate' of screen 'Title')": what the engine tried to call.
std::string CalleeText(const char* kind, const std::string& name, const std::string& owner) {
  return std::string(" (") + kind + " '" + name + "'" + (owner.empty() ? "" : " of " + owner) + ")";
}

// The place an error message names ("data/Scripts/x.lua:12: boom" ->
// "data/Scripts/x.lua:12"): the text up to the first ":<digits>:"; empty when
// it names none. Errors from one place are bounded together in the log, however
// their text changes.
std::string ErrorSite(const std::string& message) {
  for (std::size_t i = message.find(':'); i != std::string::npos; i = message.find(':', i + 1)) {
    std::size_t j = i + 1;
    while (j < message.size() && message[j] >= '0' && message[j] <= '9') ++j;
    if (j > i + 1 && j < message.size() && message[j] == ':') return "Lua error at " + message.substr(0, j);
  }
  return std::string();
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// --- value conversions that need luabind -----------------------------------

void ScriptArg<luabind::adl::object>::Push(lua_State* L, const luabind::adl::object& v) {
  if (v.is_valid()) {
    v.push(L);
  } else {
    lua_pushnil(L);
  }
}

luabind::adl::object ScriptResult<luabind::adl::object>::Read(lua_State* L, int idx) {
  return luabind::object(luabind::from_stack(L, idx));
}

luabind::adl::object ScriptResult<luabind::adl::object>::Empty() { return luabind::object(); }

// --- the host ---------------------------------------------------------------

CScriptHost& CScriptHost::Instance() {
  if (gScriptHost == nullptr) {
    gScriptHost = new CScriptHost();
    std::atexit(&CScriptHost::DestroyAtExit);
  }
  return *gScriptHost;
}

CScriptHost** CScriptHost::InstanceSlot() { return &gScriptHost; }

CScriptHost& GetScriptHost() { return CScriptHost::Instance(); }

void CScriptHost::DestroyAtExit() {
  // The state closes (when the game did not close it first); the host itself
  // stays, closed, so that nothing run during the process's exit makes a new one.
  if (gScriptHost != nullptr) gScriptHost->Close();
}

bool CScriptHost::StateClosed() { return gScriptHost != nullptr && gScriptHost->mState == nullptr; }

bool CScriptHost::Refuses(const char* before, const std::string& name, const char* after) {
  if (!mCallsEnded && mState != nullptr) return false;
  if (!mRefusalReported) {
    mRefusalReported = true;
    CGameLog::Instance().Warning("The game is ending: the engine calls its scripts no more (the first call left out: " +
                                 (before + name + after) + ")");
  }
  return true;
}

void CScriptHost::EndCalls() { mCallsEnded = true; }

void CScriptHost::Close() {
  if (mState == nullptr || mClosing) return;
  mFinalizerShortage.finalRounds = true;  // they run now, short of memory or not
  // The finalizers already due run first, with those of every value still
  // alive (newest first), while everything is whole; then, in rounds, those of
  // the values they make. Lua's close runs a finalizer of a value that existed
  // when it began only: a value made by one it ran was never finalized
  // (luabind's part of a Vector made then leaked). The rounds are bounded, in
  // number and in the finalizers they run (finalizers that make two values
  // each would never end), and end at the first finalizer that runs out of
  // memory.
  int budget = kFinalizersAtTheEnd;
  for (int round = 0; round <= kFinalizerRoundsAtTheEnd && budget > 0 && !lux::os::MemoryRanOut(); ++round) {
    // Round 0: what existed, those due first; then what the rounds made.
    script::NoteLiveFinalizers(mState, budget - std::min(budget, script::DueFinalizerCount()));
    mFinalizerRanOutOfMemory = false;
    const int ran = RunFinalizerBatch(std::min(budget, script::DueFinalizerCount()));
    budget -= ran;
    if (ran == 0 || mFinalizerRanOutOfMemory) break;
  }
  if (mFinalizerShortage.leftOut != 0)
    CGameLog::Instance().Warning("While the game ran, " + std::to_string(mFinalizerShortage.leftOut) +
                                 " finalizers (__gc, __finalize) ran out of memory and were left out");
  EndCalls();
  // What native code keeps of the state is let go while the state is whole
  // (script/ScriptValueKeeper.h): a screen or a level the finalizers made is
  // deleted after the close, and its last notices find no script object.
  CScriptValueKeeper::DropAll(mState);
  mClosing = true;
  // A finalizer that allocates more than the state holds would start a
  // collection inside it, which runs the close's remaining finalizers there,
  // luabind's own (the bound functions) among them: the state may grow by
  // half while it closes (a finalizer asking more gets "not enough memory").
  mMemory.closingLimit = mMemory.bytes + mMemory.bytes / 2;
  DeferLuaClasses(mState);
  // The finalizers of values the last round made are left out (an object's
  // C++ part is destroyed without its __finalize).
  script::SkipFinalizersFromNowOn(mState);
  lua_close(mState);
  if (const int skipped = script::SkippedFinalizerCount())
    CGameLog::Instance().Warning("The game ended: " + std::to_string(skipped) +
                                 " finalizers (__gc, __finalize) were not run: those of values that finalizers "
                                 "made while it ended, past its rounds and its most, or after memory ran out (" +
                                 std::to_string(kFinalizerRoundsAtTheEnd) + " rounds, " +
                                 std::to_string(kFinalizersAtTheEnd) + " finalizers at most)");
  mState = nullptr;
  mMemory.state = nullptr;
  mClosing = false;
  lux::os::SetMemoryShortageListener(nullptr);
  lux::SetScriptLocationProvider(nullptr);
  std::vector<std::pair<Orrery::CLiveObject*, Orrery::SLifeRef>> made;
  made.swap(mMadeWhileClosing);
  for (const auto& [object, life] : made)
    if (life.IsAlive() && object->IsScriptOwned()) delete object;
}

namespace Orrery {

bool ScriptStateClosing() { return gScriptHost != nullptr && gScriptHost->mClosing; }

void KeepForDeletionAfterClose(CLiveObject* object) {
  if (object != nullptr && ScriptStateClosing())
    gScriptHost->mMadeWhileClosing.emplace_back(object, object->GetLifeRef());
}

}  // namespace Orrery

void* CScriptHost::Allocate(void* memory, void* block, std::size_t oldSize, std::size_t newSize) {
  SMemory& m = *static_cast<SMemory*>(memory);
  if (block == nullptr) oldSize = 0;  // Lua passes a type code there for new blocks (5.2 on): nothing held
  if (newSize == 0) {
    std::free(block);
    m.bytes -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize) {
    // What a script makes the engine hold comes with objects handed to it: as
    // its memory grows, the process's memory left is checked now and then.
    // Once the process's memory ran out the script that asks is stopped (the
    // allocation itself is served: Lua may be in the middle of an operation).
    // Where it ran out on this thread, the shortage's listener stopped it already.
    m.grownSinceCheck += newSize - oldSize;
    if (m.grownSinceCheck >= lux::os::kHeadroomCheckBytes) {
      m.grownSinceCheck = 0;
      if (lux::os::MemoryRanOut() || lux::os::CheckHeadroom()) StopScripts(m.state);
    }
    // Shrinking is never refused (Lua counts on it); growth past the bound is.
    if ((m.limit != 0 && m.Bounded() && m.bytes - oldSize + newSize > m.limit) ||
        (m.closingLimit != 0 && m.bytes - oldSize + newSize > m.closingLimit)) {
      if (!InEngineGc(m)) {
        m.refused = true;
        return nullptr;
      }
    }
  }
  void* moved = std::realloc(block, newSize);
  // The system refused: when memory is short the engine's reserve is given
  // back once, and the allocation tried again.
  if (moved == nullptr && lux::os::OnAllocationRefused(newSize)) moved = std::realloc(block, newSize);
  if (moved == nullptr) return nullptr;  // the system's memory: Lua raises "not enough memory" as well
  m.bytes = m.bytes - oldSize + newSize;
  return moved;
}

bool CScriptHost::InEngineGc(const SMemory& m) {
  // Lua's collector calls the engine's `__gc` of a userdata once, on the
  // thread whose allocation stepped it: the main thread or a coroutine
  // running. A refusal there is never retried (script/Finalizers.h).
  if (script::CallingEngineGc(m.state)) return true;
  if (CScriptHost* host = gScriptHost)
    for (lua_State* thread : host->mRunningThreads)
      if (script::CallingEngineGc(thread)) return true;
  return false;
}

bool CScriptHost::RecoverFromMemoryError(int status) {
  // LUA_ERRERR: the message handler itself failed, as it does when the memory
  // ran out while it reported.
  if (status != LUA_ERRMEM && status != LUA_ERRERR) return false;
  mFinalizerRanOutOfMemory = true;
  lua_State* L = mState;
  const bool refused = mMemory.refused;
  mMemory.refused = false;
  // A finalizer's, while the game runs: it is left out (CallFinalizer), with
  // rows the first time only, and what it left is collected in the steps of
  // the frames' starts (a whole collection for each failure held the frames).
  const bool finalizer = mFinalizerShortage.inCall && !mFinalizerShortage.finalRounds;
  if (finalizer && mFinalizerShortage.reported) return true;
  // Lua gives a memory error no message handler: report it here, then collect
  // what the failed script left (its tables are garbage once it unwound).
  if (!finalizer) lua_gc(L, LUA_GCCOLLECT, 0);
  ReportValue(false);
  if (refused) {
    CGameLog::Instance().Warning(
        "Scripts reached their memory limit of " + std::to_string(mMemory.limit >> 20) +
        " MB (app.ini, [SYSTEM] ScriptMemoryLimitMB): the allocation was refused, the script got \"not enough "
        "memory\", and its garbage was collected (" +
        std::to_string(mMemory.bytes >> 20) + " MB in use now)");
  }
  return true;
}

namespace {

// The base library's collectgarbage (its own in the upvalue), for every
// script: installed before any runs, so a script's saved copy is this one.
// While the state closes a collection would run the close's remaining
// finalizers inside the one that asked, luabind's own among them (the bound
// functions and classes): the rest of that finalizer and the finalizers after
// it would call freed bindings. Then "collect" and "step" collect nothing.
int CollectGarbage(lua_State* L) {
  if (Orrery::ScriptStateClosing()) {
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "step") == 0) {
      lua_pushboolean(L, 0);
      return 1;
    }
    if (std::strcmp(option, "count") != 0) {
      lua_pushinteger(L, 0);
      return 1;
    }
  }
  // A binding's entry and exit: many finalizers due run here (a loop that
  // collects keeps its memory flat), as they would in Lua's own collection.
  script::DrainIfMany(L);
  const int results = script::CallLibraryOwn(L);
  script::DrainIfMany(L);
  return results;
}

void InstallCollectGarbage(lua_State* L) { script::WrapLibraryFunction(L, "collectgarbage", &CollectGarbage); }

// The classes scripts make (luabind's `class 'Name'`), whose end waits for the
// end of the close.
std::vector<luabind::detail::class_rep*> gLuaClassesToEnd;

// The finalizer of the oldest userdata but Lua's own (made before luabind's
// first): lua_close finalizes the newest first, so this runs after every
// finalizer of the scripts' values and objects.
int EndLuaClasses(lua_State*) {
  std::vector<luabind::detail::class_rep*> classes;
  classes.swap(gLuaClassesToEnd);
  for (luabind::detail::class_rep* cls : classes) cls->~class_rep();
  return 0;
}

void InstallLuaClassesEnd(lua_State* L) {
  lua_newuserdata(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, &EndLuaClasses);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  luaL_ref(L, LUA_REGISTRYINDEX);  // kept to the close
}

// A class a script made is newer than many of the values the scripts keep, and
// lua_close, which finalizes the newest first, took it apart before their
// finalizers ran: a finalizer that made an object of the class called a freed
// class. Every class_rep locks itself in the registry: the ones of Lua classes
// are found there, left out of the close's finalization and taken apart at its
// end (EndLuaClasses).
void DeferLuaClasses(lua_State* L) {
  luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
  if (registry == nullptr) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry->lua_class());
  const int metatable = lua_gettop(L);
  if (!lua_istable(L, metatable)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
      if (lua_rawequal(L, -1, metatable))
        gLuaClassesToEnd.push_back(static_cast<luabind::detail::class_rep*>(lua_touserdata(L, -2)));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  lua_setfield(L, metatable, "__gc");
  lua_pop(L, 1);
}

}  // namespace

CScriptHost::CScriptHost() {
  mState = lua_newstate(&CScriptHost::Allocate, &mMemory);
  mMemory.state = mState;
  if (mState != nullptr)
    lua_atpanic(mState, [](lua_State* L) -> int {
      // An error outside every protected call (none should happen): say what it was before the process ends.
      const std::string text = "Lua error outside a protected call: " + ErrorText(L, -1);
      std::fprintf(stderr, "%s\n", text.c_str());
      CGameLog::Instance().Error(text);
      return 0;
    });
  luaL_openlibs(mState);
  // The library's own traceback, for the reports (LuaTraceback), kept where
  // no script reaches it.
  lua_getfield(mState, LUA_GLOBALSINDEX, "debug");
  if (lua_istable(mState, -1)) {
    lua_getfield(mState, -1, "traceback");
    gLibraryTraceback = lua_tocfunction(mState, -1);
    gLibraryTracebackRef = gLibraryTraceback != nullptr ? luaL_ref(mState, LUA_REGISTRYINDEX) : LUA_NOREF;
    if (gLibraryTraceback == nullptr) lua_pop(mState, 1);
  }
  lua_pop(mState, 1);
  // os.exit asks the engine to end the game (the process's exit would close
  // the state after the log and the game were gone).
  InstallOsExit(mState);
  // The debug library in the forms scripts get (script/DebugLibrary.h): a
  // script's hook runs only where script code may, and gives way to the stop.
  script::DebugHookPolicy hooks;
  hooks.stopInForce = &CScriptHost::StopInForce;
  hooks.isStop = [](lua_Hook hook) { return hook == &CScriptHost::StopHook || hook == &CScriptHost::ExitHook; };
  hooks.mayRun = &CScriptHost::ScriptHookMayRun;
  script::InstallDebugLibrary(mState, hooks);
  // pcall, xpcall and xpcall's handlers give way to the stop; the stop's hook
  // may run where Lua runs none (script/StopRules.h).
  script::InstallStopRules(
      mState, [] { return CScriptHost::StopInForce() != nullptr; }, &mMemory.engineSteps);
  script::CheckHookSwitch(mState);
  // Library functions whose arguments Lua trusts, checked (script/LibraryChecks.h).
  script::InstallLibraryChecks(mState);
  InstallCollectGarbage(mState);
  InstallLuaClassesEnd(mState);  // before luabind's first userdata
  // Scripts load Lua source text only (script/ChunkLoader.h).
  script::InstallChunkLoaders(mState);
  // The coroutines running are known, for the stop when the memory runs out.
  InstallCoroutineTracking(mState);
  // Finalizers of the scripts' proxies run at the engine's safe points
  // (script/Finalizers.h).
  script::InstallDeferredFinalizers(mState, &CScriptHost::DrainFinalizers, &CScriptHost::FinalizerNoteSteps);
  lua_pushstring(mState, script::kProxyFinalizerContext);
  lua_pushcclosure(mState, &CScriptHost::ContextErrorHandler, 1);
  mProxyHandlerRef = luaL_ref(mState, LUA_REGISTRYINDEX);
  // Kept for good in the registry: raising it later makes no allocation.
  lua_pushstring(mState, kStoppedForMemory);
  luaL_ref(mState, LUA_REGISTRYINDEX);
  luabind::open(mState);
  // A script's call of a bound C++ function is one of the host's own steps
  // (EnterBoundCall).
  luabind::set_bound_call_hook(&CScriptHost::EnterBoundCall);
  // A class a script declares cannot be based on itself (script/LuabindErrors.h).
  script::InstallClassBaseCheck(mState);
  // Exceptions of bound calls reach scripts as plain text with the script's
  // line (script/ScriptErrors.h).
  script::InstallExceptionTranslation();
  // Before any class is bound: every script object's operators, safe on a
  // deleted engine object (script/ScriptOperators.h).
  script::InstallObjectOperators(mState);
  // luabind's objects' finalizers (__finalize) are noted as the proxies' are.
  script::InstallObjectFinalizers(mState);
  // Errors of luabind's own protected calls (calls made by bindings through
  // luabind::call_function and friends) are reported the same way.
  luabind::set_pcall_callback(&ScriptErrorHandler);
  lux::SetScriptLocationProvider(&CScriptHost::RunningScriptLocation);
  lux::os::SetMemoryShortageListener(&CScriptHost::OnMemoryShortage);
}

CScriptHost::~CScriptHost() { Close(); }

void CScriptHost::RunDueFinalizers() {
  if (mState == nullptr || lux::os::MemoryRanOut()) return;
  if (mFinalizerShortage.failed) {
    StepCollectorInShortage();
    // One is tried; when it runs the shortage is over and the batch goes on.
    if (script::DueFinalizerCount() == 0 || RunFinalizerBatch(1) == 0 || mFinalizerShortage.failed) return;
    RunFinalizerBatch(script::kFinalizersPerSafePoint - 1);
    return;
  }
  if (script::DueFinalizerCount() == 0) return;
  RunFinalizerBatch(script::kFinalizersPerSafePoint);
}

void CScriptHost::LeaveOutForMemory() {
  ++mFinalizerShortage.leftOut;
  mFinalizerShortage.failed = true;
  if (mFinalizerShortage.reported) return;
  mFinalizerShortage.reported = true;
  CGameLog::Instance().Warning(
      "A finalizer (__gc, __finalize) ran out of memory (the scripts hold " + std::to_string(mMemory.bytes >> 20) +
      " MB): it was left out (its value is destroyed without it). Until one runs again, one finalizer due is tried "
      "at each frame's start, and each that runs out of memory is left out as well");
}

void CScriptHost::EndFinalizerShortage() {
  mFinalizerShortage.failed = false;
  if (mFinalizerShortage.endReported) return;
  mFinalizerShortage.endReported = true;
  CGameLog::Instance().Info("A finalizer ran again after the memory ran out (the scripts hold " +
                            std::to_string(mMemory.bytes >> 20) + " MB): the " +
                            std::to_string(script::DueFinalizerCount()) + " finalizers due run again (" +
                            std::to_string(mFinalizerShortage.leftOut) + " left out for memory so far)");
}

int CScriptHost::StepInProtectedCall(lua_State* L) {
  lua_gc(L, LUA_GCSTEP, static_cast<int>(lua_tointeger(L, 1)));
  return 0;
}

void CScriptHost::StepCollectorInShortage() {
  // A step of a 256th of the heap: a cycle ends in a few frames, at 15 to
  // 30 ms a frame at the 512 MB bound full of tables (a 64th took 85 ms, a
  // whole collection at each failure held the frames).
  const lua_Integer kb = std::max<lua_Integer>(static_cast<lua_Integer>(mMemory.bytes >> 18), 64);
  lua_State* L = mState;
  const int top = lua_gettop(L);
  {
    SEngineSteps steps(mMemory);
    if (!lua_checkstack(L, 3)) return;
    lua_pushcfunction(L, &ScriptErrorHandler);
    lua_pushcfunction(L, &StepInProtectedCall);
    lua_pushinteger(L, kb);
  }
  const int status = ProtectedCall(1, 0, top + 1);
  if (status != 0) RecoverFromMemoryError(status);
  lua_settop(L, top);
}

void CScriptHost::SetMemoryLimit(std::size_t bytes) { mMemory.limit = bytes; }

int CScriptHost::RunFinalizerBatch(int limit) {
  // The queue's own steps go past the bound (a refusal there would be an error
  // outside every protected call); each finalizer runs under it.
  SEngineSteps steps(mMemory);
  return script::RunDueFinalizers(mState, limit, &CScriptHost::CallFinalizer);
}

void CScriptHost::DrainFinalizers(lua_State* L) {
  // On the main thread only: a coroutine's finalizers wait for the next safe
  // point (the host's calls and reports work the main thread's stack).
  CScriptHost* host = gScriptHost;
  if (host == nullptr || host->mState != L || host->mClosing || host->mMemory.exitStopping ||
      host->mFinalizerShortage.failed)
    return;
  host->RunFinalizerBatch(script::kFinalizersPerSafePoint);
}

int* CScriptHost::EnterBoundCall(lua_State* L) {
  // The host's state only: its main thread at once (most calls), a
  // coroutine's thread by its allocator, which is the host's, its data the
  // count. Every bound call runs this: with the scope luabind keeps, about
  // 20 instructions on the 675 of a script's call of GetRandomFloat
  // (callgrind, bench_script_functions); asking Lua for the allocator at
  // every call made it 35.
  SMemory* memory = nullptr;
  CScriptHost* host = gScriptHost;
  if (host != nullptr && L == host->mState) {
    memory = &host->mMemory;
  } else {
    void* data = nullptr;
    if (lua_getallocf(L, &data) != &CScriptHost::Allocate) return nullptr;
    memory = static_cast<SMemory*>(data);
  }
  ++memory->engineSteps;
  return &memory->engineSteps;
}

void CScriptHost::FinalizerNoteSteps(bool enter) {
  if (CScriptHost* host = gScriptHost) host->mMemory.engineSteps += enter ? 1 : -1;
}

bool CScriptHost::CallFinalizer(lua_State* L, int nargs, const char* context) {
  CScriptHost* host = gScriptHost;
  const int function = lua_gettop(L) - nargs;
  {
    SEngineSteps steps(host->mMemory);
    if (std::strcmp(context, script::kProxyFinalizerContext) == 0 && host->mProxyHandlerRef != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, host->mProxyHandlerRef);
    } else {
      lua_pushstring(L, context);
      lua_pushcclosure(L, &CScriptHost::ContextErrorHandler, 1);
    }
    lua_insert(L, function);
  }
  host->mFinalizerRanOutOfMemory = false;
  const bool exitAskedBefore = host->mExit.asked;
  SFinalizerShortage& shortage = host->mFinalizerShortage;
  shortage.inCall = true;
  host->FinishCall(function, nargs, 0);
  shortage.inCall = false;
  lua_settop(L, function - 1);
  // One that did not run out of memory (whether it returned or raised) ends
  // a shortage.
  if (!shortage.finalRounds) {
    if (host->mFinalizerRanOutOfMemory)
      host->LeaveOutForMemory();
    else if (shortage.failed)
      host->EndFinalizerShortage();
  }
  // Out of memory: the next would be too; they are tried one a frame. A
  // finalizer whose os.exit ends the game ends its batch wherever it runs (a
  // binding, the frame's start): the others wait, and run as the game ends.
  return !host->mFinalizerRanOutOfMemory && !lux::os::MemoryRanOut() && !host->mMemory.exitStopping &&
         (exitAskedBefore || !host->mExit.asked);
}

std::string CScriptHost::RunningScriptLocation() {
  // The thread first: other threads (the preloader, start-up's decoder) must
  // not touch the host at all.
  if (std::this_thread::get_id() != gScriptThread.load(std::memory_order_relaxed)) return {};
  CScriptHost* host = gScriptHost;
  if (host == nullptr || host->mState == nullptr) return {};
  // The innermost function with a line: the bindings that asked are C
  // functions, the script that called them is a level further out. A
  // coroutine running is read before the threads that resumed it.
  lua_Debug ar;
  for (std::size_t t = host->mRunningThreads.size() + 1; t-- > 0;) {
    lua_State* L = t == 0 ? host->mState : host->mRunningThreads[t - 1];
    for (int level = 0; level < 64 && lua_getstack(L, level, &ar); ++level) {
      if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
      const bool file = ar.source != nullptr && ar.source[0] == '@';
      return std::string(file ? ar.source + 1 : ar.short_src) + ":" + std::to_string(ar.currentline);
    }
  }
  return {};
}

void CScriptHost::StopHook(lua_State* L, lua_Debug*) {
  if (!lux::os::MemoryRanOut()) {  // a test that let the memory run out has reset it
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  lua_pushstring(L, kStoppedForMemory);
  script::PassScriptHandler(L);
  lua_error(L);
}

lua_Hook CScriptHost::StopInForce() {
  if (lux::os::MemoryRanOut()) return &CScriptHost::StopHook;
  CScriptHost* host = gScriptHost;
  if (host != nullptr && host->mMemory.exitStopping) return &CScriptHost::ExitHook;
  return nullptr;
}

bool CScriptHost::ScriptHookMayRun(lua_State* L, lua_Debug* ar) {
  // Inside the engine's own steps (a report, the values pushed for a call, the
  // handler's traceback) no script code runs, and outside the host's protected
  // calls none should be running.
  CScriptHost* host = gScriptHost;
  if (host == nullptr || !host->mMemory.Bounded()) return false;
  // Lua calls the message handler of a failed call as a function: its call
  // and return would run the hook inside the engine's report of the error (an
  // error there would lose the report). The host's own collection is a C
  // function called the same way (a hook's error there would skip it).
  if (ar->event == LUA_HOOKCALL || ar->event == LUA_HOOKRET) {
    if (!lua_checkstack(L, 1) || !lua_getinfo(L, "f", ar)) return false;
    const lua_CFunction f = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (f == &ScriptErrorHandler || f == &CScriptHost::ContextErrorHandler || f == &CScriptHost::CollectInProtectedCall ||
        f == &CScriptHost::StepInProtectedCall)
      return false;
  }
  return true;
}

void CScriptHost::StopScripts(lua_State* L) {
  // Every instruction from now on raises: a pcall in a loop cannot hold it.
  // Hooks belong to each thread: the coroutines running (each resumed by the
  // one before it) are stopped as well, or one that loops would go on.
  // Lua runs no hook inside a hook's body (a script's debug.sethook function
  // and all it calls on that thread): there the stop's hook is let run as
  // well (script/StopRules.h), or the body went on to its end.
  auto stop = [](lua_State* thread) {
    if (thread == nullptr) return;
    if (lua_gethook(thread) != &CScriptHost::StopHook) lua_sethook(thread, &CScriptHost::StopHook, LUA_MASKCOUNT, 1);
    script::AllowHooks(thread);
  };
  stop(L);
  if (CScriptHost* host = gScriptHost)
    for (lua_State* thread : host->mRunningThreads) stop(thread);
}

void CScriptHost::SetExitListener(void (*listener)()) { gExitListener = listener; }

void CScriptHost::InstallOsExit(lua_State* L) {
  // The os table is package.loaded.os too: a script's saved copy is this one.
  lua_getfield(L, LUA_GLOBALSINDEX, "os");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, &CScriptHost::OsExit);
    lua_setfield(L, -2, "exit");
  }
  lua_pop(L, 1);
}

int CScriptHost::OsExit(lua_State* L) {
  // Lua 5.1's os.exit([code]); true and false as later Lua versions take them.
  int code = EXIT_SUCCESS;
  char given[64] = "";
  switch (lua_type(L, 1)) {
    case LUA_TNONE:
    case LUA_TNIL: break;
    case LUA_TBOOLEAN:
      code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
      std::snprintf(given, sizeof given, "%s", lua_toboolean(L, 1) ? "true" : "false");
      break;
    default: {
      if (!lua_isnumber(L, 1)) return luaL_typerror(L, 1, "number");
      const double number = lua_tonumber(L, 1);
      // Lua's own converts any number to an int (NaN and 1e300 too: undefined).
      if (!(number > static_cast<double>(INT_MIN) - 1.0 && number < static_cast<double>(INT_MAX) + 1.0)) {
        char problem[200] = "the exit code is out of range";
        try {
          const std::string text =
              "the exit code " + script::NumberRangeProblem(number, std::to_string(INT_MIN), std::to_string(INT_MAX));
          std::snprintf(problem, sizeof problem, "%s", text.c_str());
        } catch (...) {  // no memory for the text: the plain one
        }
        return luaL_argerror(L, 1, problem);
      }
      code = static_cast<int>(number);                      // truncated, as Lua's
      std::snprintf(given, sizeof given, "%.14g", number);  // as Lua writes numbers
    }
  }
  CScriptHost* host = gScriptHost;
  bool stop = false;
  try {
    stop = host != nullptr && host->AskToEnd(L, code, given);
  } catch (...) {
    // The row is lost (no memory): the request stands.
    stop = host != nullptr && host->mMemory.scriptsRunning > 0;
  }
  if (stop) {
    lua_State* main = host->mState;
    if (!host->mMemory.exitStopping) {
      host->mMemory.exitStopping = true;
      host->mHookBeforeExitStop = lua_gethook(main);
      host->mHookMaskBeforeExitStop = lua_gethookmask(main);
      host->mHookCountBeforeExitStop = lua_gethookcount(main);
    }
    // Every thread running now: this one, the main thread, the coroutines
    // resumed (each by the one before it), also where Lua runs no hook (a
    // hook's body). The memory's stop stays where it is.
    StopThreadForExit(main);
    StopThreadForExit(L);
    for (lua_State* thread : host->mRunningThreads) StopThreadForExit(thread);
  }
  // The call does not come back: the script ends here.
  lua_pushlightuserdata(L, const_cast<char*>(&kExitStop));
  script::PassScriptHandler(L);
  return lua_error(L);
}

bool CScriptHost::AskToEnd(lua_State* L, int code, const char* given) {
  const bool first = !mExit.asked;
  if (first) {
    mExit.asked = true;
    mExit.code = code;
  }
  const std::string where = L == nullptr ? std::string() : RunningScriptLocation();
  std::string row = std::string("A script called os.exit(") + given + ")" + (where.empty() ? "" : " at " + where);
  // A later call from the same place (finalizers as the game ends, a loop)
  // writes the same row: the log writes it once with a count.
  if (first)
    row += ": the script is stopped, and the game ends in order with exit code " + std::to_string(code);
  else
    row += ": the script is stopped; the game is already ending, with exit code " + std::to_string(mExit.code) +
           ", that of the first os.exit";
  CGameLog::Instance().Info(row);
  if (first && gExitListener != nullptr) gExitListener();
  return mMemory.scriptsRunning > 0;
}

void CScriptHost::StopThreadForExit(lua_State* thread) {
  const lua_Hook current = lua_gethook(thread);
  if (current != &CScriptHost::StopHook && current != &CScriptHost::ExitHook)
    lua_sethook(thread, &CScriptHost::ExitHook, LUA_MASKCOUNT, 1);
  script::AllowHooks(thread);
}

void CScriptHost::AfterScriptsRun() {
  if (mMemory.exitStopping) {
    if (mMemory.scriptsRunning == 0)
      EndExitStop();
    else
      AllowStopHooksAgain();
  } else if (mMemory.scriptsRunning > 0 && lux::os::MemoryRanOut()) {
    AllowStopHooksAgain();
  }
}

void CScriptHost::AllowStopHooksAgain() {
  // A protected call that ended inside the stop gave its thread back the
  // switch it had (no hook inside a hook's body): the stop's hook runs there
  // again, so the script that called into the engine goes no further.
  if (mState == nullptr) return;
  const auto allow = [](lua_State* thread) {
    const lua_Hook hook = lua_gethook(thread);
    if (hook == &CScriptHost::ExitHook || hook == &CScriptHost::StopHook) script::AllowHooks(thread);
  };
  allow(mState);
  for (lua_State* thread : mRunningThreads) allow(thread);
}

void CScriptHost::ExitHook(lua_State* L, lua_Debug*) {
  CScriptHost* host = gScriptHost;
  if (host == nullptr || !host->mMemory.exitStopping) {  // the stop is over (a thread hooked then)
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  lua_pushlightuserdata(L, const_cast<char*>(&kExitStop));
  script::PassScriptHandler(L);
  lua_error(L);
}

void CScriptHost::EndExitStop() {
  mMemory.exitStopping = false;
  // The threads hooked besides the main thread ran then and have ended (each
  // was stopped at its next instruction); the main thread gets its own hook back.
  if (mState != nullptr && lua_gethook(mState) == &CScriptHost::ExitHook)
    lua_sethook(mState, mHookBeforeExitStop, mHookMaskBeforeExitStop, mHookCountBeforeExitStop);
  mHookBeforeExitStop = nullptr;
  mHookMaskBeforeExitStop = 0;
  mHookCountBeforeExitStop = 0;
}

int CScriptHost::CollectInProtectedCall(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

void CScriptHost::CollectGarbage() {
  if (lux::os::MemoryRanOut() || CallsEnded()) return;
  ++mFullCollections;
  lua_State* L = GetState();
  const int top = lua_gettop(L);
  {
    SEngineSteps steps(mMemory);
    lua_pushcfunction(L, &ScriptErrorHandler);
    lua_pushcfunction(L, &CollectInProtectedCall);
  }
  const int status = ProtectedCall(0, 0, top + 1);
  if (status != 0) RecoverFromMemoryError(status);
  lua_settop(L, top);
}

uint64_t CScriptHost::CollectionsAsked() { return gScriptHost != nullptr ? gScriptHost->mCollectionsAsked : 0; }

void CScriptHost::RunAskedCollections() {
  CScriptHost* host = gScriptHost;
  if (host == nullptr || host->mCollectionsRun == host->mCollectionsAsked) return;
  host->mCollectionsRun = host->mCollectionsAsked;
  host->CollectGarbage();
  host->CollectGarbage();
}

int CScriptHost::ResumeTracked(lua_State* L, lua_State* thread, int arguments) {
  // The stack holds Lua's own resume, the coroutine and the arguments.
  CScriptHost* host = gScriptHost;
  if (host != nullptr) host->mRunningThreads.push_back(thread);
  // A coroutine resumed while os.exit stops the scripts stops at once.
  if (host != nullptr && host->mMemory.exitStopping) StopThreadForExit(thread);
  // Lua's resume raises only for its arguments; the call is protected so that
  // the list is right whatever happens, and its error raised again.
  const int base = lua_gettop(L) - arguments - 2;
  // A coroutine's error unwound every frame on its thread (script/StopRules.h).
  const int steps = script::EngineStepsNow();
  const int status = lua_pcall(L, arguments + 1, LUA_MULTRET, 0);
  if (status != 0 || !lua_toboolean(L, base + 1)) script::PutBackEngineSteps(steps);
  if (host != nullptr) host->mRunningThreads.pop_back();
  if (status != 0) {
    script::PassScriptHandler(L);
    return lua_error(L);
  }
  // A coroutine stopped (its error in the results) does not hand the stop
  // back to the resumer as a result.
  if (!lua_toboolean(L, base + 1)) script::RaiseAgainWhileStopped(L);
  return lua_gettop(L) - base;
}

int CScriptHost::Resume(lua_State* L) {
  lua_State* thread = lua_tothread(L, 1);
  luaL_argcheck(L, thread != nullptr, 1, "coroutine expected");
  const int arguments = lua_gettop(L) - 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  return ResumeTracked(L, thread, arguments);
}

int CScriptHost::CallWrapped(lua_State* L) {
  // As Lua's function of coroutine.wrap: the results without the status, and
  // an error raised again with where the call was.
  lua_State* thread = lua_tothread(L, lua_upvalueindex(1));
  const int arguments = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_insert(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 2);
  const int results = ResumeTracked(L, thread, arguments);
  const int first = lua_gettop(L) - results + 1;
  if (!lua_toboolean(L, first)) {
    if (lua_isstring(L, -1)) {
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
    }
    script::PassScriptHandler(L);  // the coroutine's stop goes on here
    return lua_error(L);
  }
  lua_remove(L, first);
  return results - 1;
}

int CScriptHost::Wrap(lua_State* L) {
  // Upvalues: Lua's coroutine.create, Lua's coroutine.resume.
  luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
  lua_settop(L, 1);
  // Lua's create in this frame (no call a script's hook would see): the
  // thread on top.
  lua_tocfunction(L, lua_upvalueindex(1))(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushcclosure(L, &CScriptHost::CallWrapped, 2);
  return 1;
}

void CScriptHost::InstallCoroutineTracking(lua_State* L) {
  lua_getglobal(L, "coroutine");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const int table = lua_gettop(L);
  lua_getfield(L, table, "resume");  // Lua's own, kept by both
  lua_getfield(L, table, "create");
  // Lua's resume, called on the way: a script's call hook sees the engine's
  // resume alone, as it sees Lua's.
  script::HideFromCallHooks(lua_tocfunction(L, -2));
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, &CScriptHost::Wrap, 2);
  lua_setfield(L, table, "wrap");
  lua_pushcclosure(L, &CScriptHost::Resume, 1);
  lua_setfield(L, table, "resume");
  lua_pop(L, 1);
}

void CScriptHost::OnMemoryShortage() {
  // Any thread: only the one that runs the scripts may touch the state.
  CScriptHost* host = gScriptHost;
  if (host == nullptr || std::this_thread::get_id() != gScriptThread.load(std::memory_order_relaxed)) return;
  try {
    const std::string where = RunningScriptLocation();
    std::snprintf(host->mStoppedAt, sizeof host->mStoppedAt, "%s", where.c_str());
  } catch (...) {
    // Where it was is left out of the row.
  }
  StopScripts(host->mState);
}

lua_State* CScriptHost::GetState() {
  if (mState == nullptr) return nullptr;  // closed at the end of the game
  gScriptThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  CScriptRegistry::Instance().RunPending(mState);
  return mState;
}

void CScriptHost::AddBindings(ScriptRegistration fn) { CScriptRegistry::Instance().Add(fn); }

bool CScriptHost::RunLoaded(int loadStatus) {
  lua_State* L = mState;
  int status = loadStatus;
  bool stopped = false;  // by a script's os.exit: no report
  // The chunk unwinds before it is reported: no traceback.
  if (status == 0) {
    {
      SScriptsRun run(mMemory);
      status = lua_pcall(L, 0, LUA_MULTRET, 0);
      stopped = status != 0 && mMemory.exitStopping;
    }
    AfterScriptsRun();
  }
  if (status == 0) return true;
  if (stopped) return false;
  if (RecoverFromMemoryError(status)) return false;
  // The console gets the message twice: once for the failed run, once for the report.
  ReportValue(false, 2);
  return false;
}

int CScriptHost::LoadScriptFile(const std::string& path) {
  lua_State* L = mState;
  std::string text;
  errno = 0;
  if (!ReadWholeFile(lux::os::ResolvePath(path), text)) {
    std::string msg = "cannot open " + path;
    if (errno != 0) msg += std::string(": ") + std::strerror(errno);
    SEngineSteps steps(mMemory);
    lua_pushlstring(L, msg.data(), msg.size());
    return LUA_ERRFILE;
  }
  // Files written on Windows may start with a UTF-8 byte order mark, and a
  // first line starting with '#' is skipped as Lua's own file loader does.
  std::size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  std::string chunk = text.substr(start);
  if (!chunk.empty() && chunk[0] == '#') {
    std::size_t eol = chunk.find('\n');
    chunk = "--" + chunk.substr(eol == std::string::npos ? chunk.size() : eol);
  }
  std::string chunkName = "@" + path;
  int status = 0;
  {
    SScriptsRun load(mMemory);  // the script's text: under the bound
    status = script::LoadBuffer(L, chunk.data(), chunk.size(), chunkName.c_str());
  }
  AfterScriptsRun();
  return status;
}

bool CScriptHost::RunFile(const std::string& path) {
  if (lux::os::MemoryRanOut() || Refuses("the script file ", path)) return false;  // no script runs any more
  // A script file may build a whole screen or level: a loading screen drawn last
  // goes on the screen first.
  luxGfxPresentPendingFrame();
  lua_State* L = GetState();
  int top = lua_gettop(L);
  bool ok = RunLoaded(LoadScriptFile(path));
  lua_settop(L, top);
  return ok;
}

bool CScriptHost::DoString(const std::string& chunk) {
  if (lux::os::MemoryRanOut() || Refuses("a chunk of script text")) return false;
  lua_State* L = GetState();
  int top = lua_gettop(L);
  // Lua names a string chunk after its text.
  int loaded = 0;
  {
    SScriptsRun load(mMemory);
    loaded = script::LoadBuffer(L, chunk.data(), chunk.size(), chunk.c_str());
  }
  AfterScriptsRun();
  bool ok = RunLoaded(loaded);
  lua_settop(L, top);
  return ok;
}

bool CScriptHost::CheckFile(const std::string& path) {
  if (Refuses("the script file ", path)) return false;
  lua_State* L = GetState();
  int top = lua_gettop(L);
  const bool ok = LoadScriptFile(path) == 0;
  if (!ok) ReportValue(false);
  lua_settop(L, top);
  return ok;
}

int CScriptHost::BeginCall(const std::string& name, const std::string& context) {
  if (lux::os::MemoryRanOut() || Refuses("\"", name, "\"")) return 0;  // nothing is called any more
  lua_State* L = GetState();
  SEngineSteps steps(mMemory);
  if (context.empty()) {
    lua_pushcfunction(L, &ScriptErrorHandler);
  } else {
    lua_pushlstring(L, context.data(), context.size());
    lua_pushcclosure(L, &CScriptHost::ContextErrorHandler, 1);
  }
  int base = lua_gettop(L);
  if (!PushGlobal(name, base)) {  // reported by the handler
    lua_settop(L, base - 1);
    return 0;
  }
  if (!IsCallable(L, -1)) {
    // Calling it would fail in C with no name and no traceback: say what is missing.
    const std::string type = luaL_typename(L, -1);
    lua_settop(L, base - 1);
    ReportMessage(context + "attempt to call a " + type + " value" + CalleeText("global", name, std::string()));
    return 0;
  }
  return base;
}

bool CScriptHost::PushGlobal(const std::string& name, int handler) {
  lua_State* L = mState;
  if (!lua_getmetatable(L, LUA_GLOBALSINDEX)) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    return true;
  }
  // A metatable on the globals (a "strict" mode) may raise for a name that is
  // not defined: outside a protected call that would end the program.
  lua_pop(L, 1);
  lua_pushcfunction(L, [](lua_State* S) -> int {
    lua_gettable(S, LUA_GLOBALSINDEX);
    return 1;
  });
  lua_pushlstring(L, name.data(), name.size());
  return ProtectedCall(1, 1, handler) == 0;
}

int CScriptHost::BeginMethodCall(const luabind::adl::object& self, const std::string& method,
                                 const std::string& owner) {
  if (lux::os::MemoryRanOut() || Refuses("\"", method, "\"")) return 0;
  lua_State* L = GetState();
  SEngineSteps steps(mMemory);
  lua_pushcfunction(L, &ScriptErrorHandler);
  int base = lua_gettop(L);
  ScriptArg<luabind::adl::object>::Push(L, self);  // base + 1: self
  const int selfType = lua_type(L, base + 1);
  if (selfType != LUA_TTABLE && selfType != LUA_TUSERDATA) {
    // No script object (nil, or a plain value): nothing to look the method up in.
    lua_settop(L, base - 1);
    ReportMessage(std::string("attempt to index a ") + lua_typename(L, selfType) + " value" +
                  CalleeText("method", method, owner));
    return 0;
  }
  // self[method] may itself raise (a nil or a userdata without the field);
  // look it up inside a protected call so the error is reported, not thrown.
  lua_pushcfunction(L, [](lua_State* S) -> int {
    lua_gettable(S, 1);  // args: self, name -> self[name]
    return 1;
  });
  lua_pushvalue(L, base + 1);
  lua_pushlstring(L, method.data(), method.size());
  if (ProtectedCall(2, 1, base) != 0) {
    // Reported by the handler.
    lua_settop(L, base - 1);
    return 0;
  }
  if (!IsCallable(L, -1)) {
    const std::string type = luaL_typename(L, -1);
    lua_settop(L, base - 1);
    ReportMessage("attempt to call a " + type + " value" + CalleeText("method", method, owner));
    return 0;
  }
  // Stack: handler, self, fn  ->  handler, fn, self
  lua_insert(L, base + 1);
  return base;
}

int CScriptHost::ProtectedCall(int nargs, int nresults, int handler) {
  int status = 0;
  {
    SScriptsRun run(mMemory);
    status = lua_pcall(mState, nargs, nresults, handler);
  }
  AfterScriptsRun();
  return status;
}

bool CScriptHost::FinishCall(int base, int nargs, int nresults) {
  lua_State* L = mState;
  const int status = ProtectedCall(nargs, nresults, base);
  if (status != 0) {
    RecoverFromMemoryError(status);
    lua_settop(L, base);  // the error value was reported (by the handler, but for a memory error)
    return false;
  }
  return true;
}

void CScriptHost::ReportPushFailure(const std::string& what, const char* error) {
  std::string msg = std::string("Lua error: cannot pass the arguments of ") + what + ": " + error;
  ++mErrorCount;
  if (CGameLog::Instance().Error(msg)) ConsolePrint(msg);
}

void CScriptHost::ReportMessage(const std::string& message) {
  // What the engine finds while a script's os.exit stops the scripts (a level
  // whose file was stopped has no script object) is the stop, not an error.
  if (mMemory.exitStopping) return;
  lua_State* L = GetState();
  if (L == nullptr) {  // closed: the row alone
    ++mErrorCount;
    CGameLog::Instance().Error("Lua error: " + message);
    return;
  }
  SEngineSteps steps(mMemory);
  lua_pushlstring(L, message.data(), message.size());
  ReportValue(false);
  lua_pop(L, 1);
}

void CScriptHost::ReportError() {
  // Outside the message handler the failed call has already unwound: there is
  // no traceback to take.
  ReportValue(false);
}

void CScriptHost::ReportValue(bool withTraceback, int consoleCopies, const std::string& context) {
  lua_State* L = mState;
  SEngineSteps steps(mMemory);
  int top = lua_gettop(L);
  std::string message = top > 0 ? ErrorText(L, -1) : std::string("(no error value)");
  ++mErrorCount;

  std::string traceback;
  if (withTraceback) {
    LuaTraceback(L);
    if (lua_gettop(L) > top && !lua_isnil(L, -1)) traceback = ErrorText(L, -1);
    lua_settop(L, top);
  }

  // A failed file or chunk has unwound before it is reported: its row is the
  // message alone. A called function's row carries its traceback.
  std::string report;
  const bool stackPart = withTraceback && traceback.compare(0, message.size(), message) != 0;
  if (!withTraceback) {
    report = "Lua error: " + context + message;
  } else if (!stackPart) {
    report = "Lua error: " + context + traceback;
  } else {
    report = "Lua error: " + context + message + "\nstack:\n" + traceback;
  }
  // The message is outside text: escape it before the report gets its markup.
  report = CGameLog::Escape(report);
  if (stackPart) report = ReplaceAllNoCase(report, "stack:", "<strong>stack:</strong>");
  report = ReplaceAllNoCase(report, "\n", "<br />\n");
  report = ReplaceAllNoCase(report, "Lua error:", "<strong>Lua error:</strong>");
  report = ReplaceAllNoCase(report, "stack traceback:", "<strong>stack traceback:</strong>");
  // An error raised again and again (every frame) is one row with a count; the
  // console shows it once too, so the other lines stay readable.
  if (!CGameLog::Instance().WriteMarkup(ELogLevel::Error, report, std::string(), ErrorSite(message))) return;
  for (int i = 0; i < consoleCopies; ++i) ConsolePrint(context + message);
  ShowConsole();
}

bool CScriptHost::PrepareCall() {
  lua_State* L = GetState();
  if (L == nullptr || lua_gettop(L) >= kMaxStackValues) return false;
  return lua_checkstack(L, 1) != 0;
}

int CScriptHost::GetTop() {
  lua_State* L = GetState();
  return L ? lua_gettop(L) : 0;
}

bool CScriptHost::GlobalDefined(const std::string& name, bool functionOnly) {
  if (Refuses("\"", name, "\"")) return false;
  lua_State* L = GetState();
  const int top = lua_gettop(L);
  lua_pushcfunction(L, &ScriptErrorHandler);
  bool defined = false;
  if (PushGlobal(name, top + 1)) defined = functionOnly ? lua_isfunction(L, -1) : lua_toboolean(L, -1) != 0;
  lua_settop(L, top);
  return defined;
}

std::function<void()> CScriptHost::BindCall(const std::string& name) {
  return [name]() { CScriptHost::Instance().CallFunction(name); };
}

void CScriptHost::SetConsoleOutput(IScriptConsoleOutput* console) {
  mConsole = console;
  if (mConsole == nullptr) return;
  std::deque<std::string> lines;
  lines.swap(mPendingLines);
  for (const std::string& line : lines) mConsole->ConsolePrint(line);
  if (mPendingShow) {
    mPendingShow = false;
    mConsole->ShowConsole();
  }
}

void CScriptHost::ConsolePrint(const std::string& line) {
  if (mConsole != nullptr) {
    mConsole->ConsolePrint(line);
    return;
  }
  mPendingLines.push_back(line);
  while (mPendingLines.size() > kMaxPendingConsoleLines) mPendingLines.pop_front();
}

void CScriptHost::ShowConsole() {
  if (mConsole != nullptr) {
    mConsole->ShowConsole();
  } else {
    mPendingShow = true;
  }
}

std::string ScriptClassName(const std::type_info& type) {
  if (gScriptHost != nullptr && gScriptHost->mState != nullptr)
    if (luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(gScriptHost->mState))
      if (luabind::detail::class_rep* cls = registry->find_class(luabind::type_id(type))) return cls->name();
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// --- Lua C functions ----------------------------------------------------------

int ScriptErrorHandler(lua_State* L) {
  // No C++ exception may cross Lua's frames: a report that finds no memory is lost.
  try {
    if (gScriptHost != nullptr && gScriptHost->mMemory.exitStopping) {
      // A script stopped by os.exit (and whatever its stop raised on the way): no error.
    } else if (gScriptHost != nullptr && gScriptHost->mState == L) {
      gScriptHost->ReportValue(true);
    } else {
      // A state that is not the host's (none should exist): still report.
      CGameLog::Instance().Error("Lua error: " + ErrorText(L, -1));
    }
  } catch (...) {
  }
  lua_settop(L, 1);
  return 1;
}

int CScriptHost::ContextErrorHandler(lua_State* L) {
  size_t length = 0;
  const char* context = lua_tolstring(L, lua_upvalueindex(1), &length);
  try {
    const std::string text = context ? std::string(context, length) : std::string();
    if (gScriptHost != nullptr && gScriptHost->mMemory.exitStopping) {
      // Stopped by os.exit: no error.
    } else if (gScriptHost != nullptr && gScriptHost->mState == L) {
      gScriptHost->ReportValue(true, 1, text);
    } else {
      CGameLog::Instance().Error("Lua error: " + text + ErrorText(L, -1));
    }
  } catch (...) {
  }
  lua_settop(L, 1);
  return 1;
}

int LuaTraceback(lua_State* L) {
  int type = lua_type(L, 1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return 1;
  if (gLibraryTraceback == nullptr) return 1;
  // The library's own, taken before any script ran (a script's replacement of
  // the global is never called here): from the registry, where pushing it
  // makes no allocation; on a state that is not the host's, made anew.
  lua_rawgeti(L, LUA_REGISTRYINDEX, gLibraryTracebackRef);
  if (lua_tocfunction(L, -1) != gLibraryTraceback) {
    lua_pop(L, 1);
    lua_pushcfunction(L, gLibraryTraceback);
  }
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  if (lua_pcall(L, 2, 1, 0) != 0) {
    lua_pop(L, 1);  // a broken debug.traceback gives no traceback
    lua_pushnil(L);
  }
  return 1;
}
