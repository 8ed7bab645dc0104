#pragma once
// The script host: owner of the one Lua 5.1 state of the process.
//
// Every entry into Lua goes through here and is protected: a script error is
// reported once (console output and an Error row of the HTML game log) and the
// caller carries on as if the call had returned. No caller ever sees a Lua error
// or a C++ exception from a call made through the host.
//
//   CScriptHost& host = CScriptHost::Instance();
//   host.RunFile("data/Scripts/Constants.lua");
//   host.CallFunction("StartApplication");
//   std::string s = host.CallFunction<std::string>("GetName", 3, "text");
//   host.SetGlobal("SCR_W", 1024);
//
// Argument and result types: bool, numbers, const char*, std::string, nullptr
// (nil) and luabind::object are built in. Pointers to classes bound with luabind
// are pushed by luabind: include "script/ScriptLuabind.h" in the .cpp that passes
// them. A type may take a different form by specialising ScriptArg<T> (for example
// a checked handle for destroyable entities).
//
// This header stays light (no luabind templates): only luabind's forward
// declarations and the Lua C headers.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <lua.hpp>
#include <luabind/object_fwd.hpp>

#include "platform/core/LiveObject.h"
#include "script/ScriptNumbers.h"
#include "script/ScriptRegistry.h"

namespace Orrery {
// True while the script state closes (CScriptHost::Close). An object a script
// makes then for itself (a bound constructor, script/CheckedPointer.h) is kept
// here: Lua finalizes nothing made during its close, so the host deletes it
// after the close, when the script still owns it.
bool ScriptStateClosing();
void KeepForDeletionAfterClose(CLiveObject* object);
}  // namespace Orrery

// How a C++ value is pushed onto the Lua stack. Specialise for your own types.
template <class T, class Enable = void>
struct ScriptArg;

template <>
struct ScriptArg<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};
template <class T>
struct ScriptArg<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};
template <class T>
struct ScriptArg<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};
template <>
struct ScriptArg<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
};
template <>
struct ScriptArg<char*> : ScriptArg<const char*> {};
template <>
struct ScriptArg<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};
template <>
struct ScriptArg<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};
template <>
struct ScriptArg<luabind::adl::object> {
  static void Push(lua_State* L, const luabind::adl::object& v);  // ScriptHost.cpp
};
// Pointers to luabind-bound classes: defined in script/ScriptLuabind.h.
template <class T>
struct ScriptArg<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>> {
  static void Push(lua_State* L, T* v);
};

// How a script function's first result is read back. The empty value of the type
// is returned when the call failed or the value does not convert.
template <class R>
struct ScriptResult;

template <>
struct ScriptResult<std::string> {
  // Only a Lua string converts: nil, numbers and everything else give "".
  static std::string Read(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) return std::string();
    std::size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::string(s, len);
  }
  static std::string Empty() { return std::string(); }
};
template <>
struct ScriptResult<bool> {
  static bool Read(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static bool Empty() { return false; }
};
template <class T>
struct ScriptResultNumber {
  // An integer result takes only a number that fits (script/ScriptNumbers.h):
  // NaN, infinite or out of range gives 0.
  static T Read(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return T();
    const double number = lua_tonumber(L, idx);
    if constexpr (std::is_integral_v<T>) {
      T value{};
      return script::IntegerFromNumber(number, value) ? value : T();
    } else {
      return static_cast<T>(number);
    }
  }
  static T Empty() { return T(); }
};
template <>
struct ScriptResult<double> : ScriptResultNumber<double> {};
template <>
struct ScriptResult<float> : ScriptResultNumber<float> {};
template <>
struct ScriptResult<int> : ScriptResultNumber<int> {};
template <>
struct ScriptResult<luabind::adl::object> {
  static luabind::adl::object Read(lua_State* L, int idx);  // ScriptHost.cpp
  static luabind::adl::object Empty();                      // an invalid object
};

// Where the host writes console output. The developer console registers itself
// when it exists; until then the host keeps the lines (the reporter never
// creates a console).
class IScriptConsoleOutput {
 public:
  virtual ~IScriptConsoleOutput() = default;
  virtual void ConsolePrint(const std::string& line) = 0;
  virtual void ShowConsole() = 0;
};

class CScriptHost {
 public:
  // The process-wide host, created on first use (Lua state, standard libraries,
  // luabind, message handler) and destroyed at process exit.
  static CScriptHost& Instance();
  // Address of the process-wide pointer that holds the host (null before first use).
  static CScriptHost** InstanceSlot();

  // The Lua state, after the bindings added so far have been registered.
  lua_State* GetState();

  // Adds a function that registers classes and functions with the scripts: it
  // runs at the host's next entry, after those added before it, once however
  // often it is added (script/ScriptRegistry.h). Does not create the host.
  static void AddBindings(ScriptRegistration fn);

  // Loads and runs a script file (path written the scripts' way: resolved on disk).
  // Errors are reported; the result only says whether it ran without error.
  bool RunFile(const std::string& path);
  // Compiles and runs a chunk of script text; errors are reported.
  bool DoString(const std::string& chunk);
  // Loads a script file without running it; load errors are reported.
  bool CheckFile(const std::string& path);

  // Calls the global script function `name` with the arguments, protected. R is
  // void (no result), std::string, bool, a number type or luabind::object.
  template <class R = void, class... A>
  R CallFunction(const std::string& name, const A&... args);
  // As CallFunction, for a call whose failure has a consequence to state: its
  // error (or a missing function) is reported as one row that begins with
  // `context` ("level 'Cove' (...) has no script object: Cove() failed: ",
  // then the error with its file and line, and the traceback). Errors of
  // protected calls made inside it are reported as usual.
  template <class R = void, class... A>
  R CallFunctionWithContext(const std::string& context, const std::string& name, const A&... args);
  // Calls self:method(args...), protected.
  template <class R = void, class... A>
  R CallMethod(const luabind::adl::object& self, const std::string& method, const A&... args);
  // As CallMethod, for the engine's callbacks: an error names whose script
  // object it is (`owner`, for example "screen 'Title' (data/Scripts/Title.lua)"),
  // so a missing callback says where it is missing.
  template <class R = void, class... A>
  R CallMethodOf(const std::string& owner, const luabind::adl::object& self, const std::string& method,
                 const A&... args);
  // Stores a value under a global name.
  template <class T>
  void SetGlobal(const std::string& name, const T& value);
  // Whether the global `name` is defined: a function (functionOnly), else any
  // value but nil and false. Looked up protected (a metatable on the globals
  // may raise: reported); false once the engine's calls ended.
  bool GlobalDefined(const std::string& name, bool functionOnly);

  // The end of the game's scripts (GameApp's shut-down, the tests' main).
  // EndCalls: the engine calls its scripts no more; RunFile, DoString,
  // CheckFile and every CallFunction and CallMethod form do nothing and give
  // the empty value (one Warning row names the first call left out). Close:
  // the finalizers due and those of the scripts' values still alive (a
  // proxy's __gc, an object's __finalize) run, then in bounded rounds those of
  // the values they make, while everything they reach is whole; then
  // EndCalls, and the state closes (Lua's close runs luabind's finalizers, no
  // script code). From then on the host has no state (GetState gives null),
  // nothing enters it, and the process's exit does not make another.
  void EndCalls();
  void Close();
  bool IsOpen() const { return mState != nullptr; }
  bool CallsEnded() const { return mCallsEnded || mState == nullptr; }
  // True once the host's state was closed (script values still held by native
  // code then belong to a freed state: they are dropped, never released).
  static bool StateClosed();

  // Reports the error value on top of the stack to the console output and as an
  // Error row of the HTML game log (the message handler adds the traceback). The
  // stack is left as it was.
  void ReportError();
  // Reports a script error found by the engine itself (no Lua frame, no
  // traceback): an Error row "Lua error: <message>" and a console line.
  void ReportMessage(const std::string& message);

  // Room for one more value on the script stack (false at 8000 values or more).
  bool PrepareCall();
  // Number of values in the current stack frame.
  int GetTop();
  // A callable that calls the global function `name` without arguments.
  std::function<void()> BindCall(const std::string& name);

  // The console output: lines written before a console exists are kept (up to
  // a limit) and handed over when one registers. Pass null when it goes away.
  void SetConsoleOutput(IScriptConsoleOutput* console);
  void ConsolePrint(const std::string& line);
  void ShowConsole();
  // Lines kept for a console that does not exist yet (oldest first).
  const std::deque<std::string>& PendingConsoleLines() const { return mPendingLines; }

  // Runs the finalizers (a proxy's `__gc`, an object's `__finalize`) of script
  // values that Lua's collector found due, each in a protected call, the
  // oldest first and at most script::kFinalizersPerSafePoint of them (the rest
  // wait for the next call: script/Finalizers.h). The engine calls it where
  // nothing of its own is under way: at the start of each frame. A finalizer
  // that runs out of memory is left out (its object destroyed as one without
  // a finalizer), and from then on (FinalizersShortOfMemory) none runs at a
  // binding's entry, and one a call here, after a step of the collector;
  // the first that does not run out of memory ends the shortage, and the
  // rest run as before.
  void RunDueFinalizers();
  // Whether a finalizer ran out of memory and none tried since did not (above).
  bool FinalizersShortOfMemory() const { return mFinalizerShortage.failed; }
  // The finalizers left out because they ran out of memory, since the state was made.
  uint64_t FinalizersLeftOutForMemory() const { return mFinalizerShortage.leftOut; }

  // Collects the scripts' garbage (a full collection), as the engine's own
  // step: Lua's collector itself, not the global "collectgarbage", which a
  // script may have replaced. Protected, under the scripts' bound (the
  // finalizers it finds are deferred: script/Finalizers.h). Does nothing once
  // the engine's calls ended.
  void CollectGarbage();
  // The full collections CollectGarbage ran (measures, tests).
  uint64_t FullCollections() const { return mFullCollections; }

  // A scripted screen's end asks for what its script object held to be
  // collected before the screen's memory goes: two full collections (what it
  // held may be finalized in the first). Whoever ends screens runs them once
  // for every request made since the last run (RunAskedCollections), not once
  // a screen: the entity list after the notices of a deletion pass, before the
  // memory of the entities that asked goes. A frame that ended many screens
  // beside a large heap cost screens x heap.
  void AskCollection() { ++mCollectionsAsked; }
  // How many were asked for so far (0 without a host).
  static uint64_t CollectionsAsked();
  // The two full collections when any was asked for since the last run.
  static void RunAskedCollections();

  // A script's os.exit([code]) (Lua's own is replaced when the state is made,
  // before any script runs): the script that called it is stopped (below),
  // one Info row says who asked, and the engine is asked to end the game in
  // its own order (the exit listener; the close box's way). The code is that
  // of the first call: a number (truncated), nothing or nil (EXIT_SUCCESS),
  // true (EXIT_SUCCESS) or false (EXIT_FAILURE); another value is the
  // script's argument error and nothing ends. The game program returns it
  // from main (app/main.cpp).
  bool ExitAsked() const { return mExit.asked; }
  int ExitCode() const { return mExit.code; }
  // Called once, at the first os.exit; may be set before the host exists.
  // Null: nobody answers (the unit tests' host), the request is only kept.
  static void SetExitListener(void (*listener)());
  // Forgets a request (tests that call os.exit, so that the next test starts clean).
  void ForgetExitRequestForTests() { mExit = SExitRequest{}; }

  // Number of errors reported so far (diagnostics and tests).
  unsigned long ErrorCount() const { return mErrorCount; }

  // Where the script was that ran when the process's memory ran out ("file:line"),
  // empty when none ran on the host's thread (platform/os/OutOfMemory.h).
  std::string StoppedScriptLocation() const { return mStoppedAt; }

  // The scripts' memory: what the Lua state holds, and its bound. An
  // allocation beyond the bound is refused, so the script that asked gets the
  // error "not enough memory" (its call fails and is reported; the engine goes
  // on), with a Warning row naming the bound. After a failed call whose error
  // was a memory error the state's garbage is collected at once. 0: no bound
  // (the system's memory only). The engine sets it from app.ini
  // ([SYSTEM] ScriptMemoryLimitMB, kDefaultMemoryLimitMB when absent).
  static constexpr std::size_t kDefaultMemoryLimitMB = 512;
  // For engine code that works the Lua stack itself: lua_pcall as the host's
  // calls make it (the scripts' memory bound applies inside the call), and a
  // scope for its own pushes before and after it (where the bound does not
  // apply: a refusal there would be an error outside every protected call).
  int ProtectedCall(int nargs, int nresults, int handler);
  class CEngineStepsScope;
  // (Finalizers waiting for memory wait for the same room under the new bound,
  // and no longer once there is none.)
  void SetMemoryLimit(std::size_t bytes);
  std::size_t MemoryLimit() const { return mMemory.limit; }
  std::size_t MemoryInUse() const { return mMemory.bytes; }

  CScriptHost(const CScriptHost&) = delete;
  CScriptHost& operator=(const CScriptHost&) = delete;

 private:
  CScriptHost();
  ~CScriptHost();
  static void DestroyAtExit();
  // "file:line" of the innermost script function running on the host's own
  // thread, for the platform's rows (platform/core/ScriptLocation.h).
  static std::string RunningScriptLocation();
  friend int ScriptErrorHandler(lua_State* L);
  friend std::string ScriptClassName(const std::type_info& type);

  // Call plumbing, shared by every form of CallFunction and CallMethod.
  // BeginCall pushes the message handler and the function and returns the
  // handler's index; FinishCall runs lua_pcall and returns true on success.
  // A value that cannot be called is reported by name (nothing is left on the
  // stack) and the result is 0.
  int BeginCall(const std::string& name, const std::string& context = std::string());
  int BeginMethodCall(const luabind::adl::object& self, const std::string& method, const std::string& owner);
  // Pushes the global `name`; false (the error reported through `handler`)
  // when looking it up raised.
  bool PushGlobal(const std::string& name, int handler);
  bool FinishCall(int base, int nargs, int nresults);
  void EndCall(int base) { lua_settop(mState, base - 1); }
  // Pushes the arguments, runs the call begun at `base` (with `extra` values
  // already pushed after the function, the self of a method) and returns its
  // result, or the empty value when any step failed.
  template <class R, class... A>
  R CompleteCall(int base, int extra, const std::string& name, const A&... args);
  void ReportPushFailure(const std::string& what, const char* error);
  bool RunLoaded(int loadStatus);
  // Runs at most `limit` of the finalizers due (script/Finalizers.h), each in
  // a protected call, up to the first that runs out of memory (its error
  // reported, the garbage collected: the rest wait); returns how many ran.
  int RunFinalizerBatch(int limit);
  // script::FinalizerDrain, script::FinalizerCall and script::EngineStepsScope:
  // the host's.
  static void DrainFinalizers(lua_State* L);
  static bool CallFinalizer(lua_State* L, int nargs, const char* context);
  static void FinalizerNoteSteps(bool enter);
  // luabind's hook of a script's call of a bound C++ function
  // (luabind/bound_call.hpp): on the host's state the call is one of the
  // host's own steps, whose count it returns raised; luabind lowers it as the
  // call ends.
  static int* EnterBoundCall(lua_State* L);
  // Reads a script file (path resolved on disk) and loads it as Lua source
  // text (script/ChunkLoader.h): Lua's status, with the chunk or the message
  // on top of the stack.
  int LoadScriptFile(const std::string& path);
  // Reports the error value on top of the stack: an Error row of the game log
  // and, unless the row only repeats the one before it, `consoleCopies` console
  // lines and the console shown.
  void ReportValue(bool withTraceback, int consoleCopies = 1, const std::string& context = std::string());
  // The message handler of CallFunctionWithContext: the context is its upvalue.
  static int ContextErrorHandler(lua_State* L);

  template <class... A>
  bool PushArgs(const std::string& what, const A&... args) {
    SEngineSteps steps(mMemory);
    try {
      (ScriptArg<std::decay_t<A>>::Push(mState, args), ...);
      return true;
    } catch (const std::exception& e) {
      ReportPushFailure(what, e.what());
    } catch (...) {
      ReportPushFailure(what, "unknown error");
    }
    return false;
  }

  // Lua's allocator: counts the state's bytes and refuses growth past the limit
  // while script code runs. The bound is the scripts': it applies inside the
  // host's protected calls and loads (`SScriptsRun`), where a refusal is the
  // running script's "not enough memory" error. Outside them (the engine
  // pushing a call's function and arguments, storing a value, a report) a
  // refusal would be a Lua error outside every protected call, which ends the
  // process: a script that kept its memory just below the bound ended the game
  // at the engine's next call into it. There the engine's few values go past the
  // bound (`SEngineSteps`, also inside a running script's call into the engine).
  struct SMemory {
    std::size_t bytes = 0;
    std::size_t limit = kDefaultMemoryLimitMB << 20;
    bool refused = false;  // an allocation was refused since the last report
    lua_State* state = nullptr;
    std::size_t grownSinceCheck = 0;  // growth since the last check of the process's memory left
    std::size_t closingLimit = 0;     // while the state closes, the most it may hold (Close)
    int scriptsRunning = 0;           // protected calls and loads under way
    bool exitStopping = false;        // a script's os.exit stops every script until scriptsRunning is 0
    int engineSteps = 0;              // the host's own steps under way inside them
    bool Bounded() const { return scriptsRunning > 0 && engineSteps == 0; }
  };
  // A protected call or load: the bound applies (also inside engine steps that
  // made it, which end where it starts).
  struct SScriptsRun {
    explicit SScriptsRun(SMemory& m) : memory(m), steps(m.engineSteps) {
      ++memory.scriptsRunning;
      memory.engineSteps = 0;
    }
    ~SScriptsRun() {
      --memory.scriptsRunning;
      memory.engineSteps = steps;
    }
    SMemory& memory;
    int steps;
  };
  // The host's own unprotected steps: the bound does not apply.
  struct SEngineSteps {
    explicit SEngineSteps(SMemory& m) : memory(m) { ++memory.engineSteps; }
    ~SEngineSteps() { --memory.engineSteps; }
    SMemory& memory;
  };
  // Once the process's memory ran out (platform/os/OutOfMemory.h) no script
  // runs: the one running is stopped at its next instruction by a hook, and
  // the host starts no other.
  static void StopScripts(lua_State* L);
  static void StopHook(lua_State* L, lua_Debug* ar);
  // Whether a script's hook (debug.sethook) may run for this event: not in
  // the engine's own steps, not for its message handlers.
  static bool ScriptHookMayRun(lua_State* L, lua_Debug* ar);
  // The engine's stop in force now (StopHook once the memory ran out,
  // ExitHook while os.exit stops the scripts), nullptr when none is: a
  // script's hook hands over to it, and debug.sethook does not replace it.
  static lua_Hook StopInForce();
  // The host's collection (CollectGarbage), run in a protected call.
  static int CollectInProtectedCall(lua_State* L);
  // coroutine.resume and coroutine.wrap's functions as Lua's, but the
  // coroutines running are listed while they run (mRunningThreads), so that
  // the stop reaches them.
  static void InstallCoroutineTracking(lua_State* L);
  static int Resume(lua_State* L);
  static int Wrap(lua_State* L);
  static int CallWrapped(lua_State* L);
  static int ResumeTracked(lua_State* L, lua_State* thread, int arguments);
  // Called where memory ran out first: on the script's thread it stops the
  // running script and keeps where it was.
  static void OnMemoryShortage();
  static void* Allocate(void* memory, void* block, std::size_t oldSize, std::size_t newSize);
  // Whether Lua's collector is calling one of the engine's `__gc` functions
  // (script::CallingEngineGc) on a thread of the state: the allocator does not
  // refuse that call's growth, at the scripts' bound or the close's.
  static bool InEngineGc(const SMemory& m);
  // os.exit: until the engine's outermost call into the scripts returns,
  // every script running is stopped at its next instruction, as the memory's
  // stop does it (a pcall cannot hold it), and its error is reported nowhere
  // (the message handlers and the host's reports leave it out). The threads
  // running then are hooked; the main thread's own hook (a script's) comes
  // back when the stop ends (EndExitStop, when the count of protected calls
  // comes back to 0).
  static int OsExit(lua_State* L);
  static void ExitHook(lua_State* L, lua_Debug* ar);
  static void InstallOsExit(lua_State* L);
  // Records the request and writes its row; false when it came while no
  // protected call runs (nothing to stop).
  bool AskToEnd(lua_State* L, int code, const char* given);
  void EndExitStop();
  // The end of a protected call or load (SScriptsRun's scope): the stop ends
  // with the outermost.
  void AfterScriptsRun();
  // Hooks a thread with the exit's stop, also where Lua runs no hook.
  static void StopThreadForExit(lua_State* thread);
  // The stop's hook (os.exit's, or the memory's) runs again on the threads
  // it hooked (after a protected call inside the stop, which gave its thread
  // back the switch it had: none in a hook's body).
  void AllowStopHooksAgain();
  // After a failed call: a memory error is reported (Lua calls no message
  // handler for it) and the garbage collected; false when it was no memory error.
  bool RecoverFromMemoryError(int status);

  // True (after one Warning row, the first time) when the engine's calls into
  // the scripts ended: the call left out is `before`, `name` and `after` (the
  // text is made only for the row).
  bool Refuses(const char* before, const std::string& name = std::string(), const char* after = "");

  SMemory mMemory;
  lua_State* mState = nullptr;
  struct SExitRequest {
    bool asked = false;
    int code = 0;
  };
  SExitRequest mExit;
  // The main thread's hook before the exit stop replaced it (a script's).
  lua_Hook mHookBeforeExitStop = nullptr;
  int mHookMaskBeforeExitStop = 0;
  int mHookCountBeforeExitStop = 0;
  bool mCallsEnded = false;
  bool mRefusalReported = false;
  bool mClosing = false;
  // The message handler of the proxies' finalizers (one for all).
  int mProxyHandlerRef = LUA_NOREF;
  // A call ran out of memory since the flag was cleared (the finalizers' runs).
  bool mFinalizerRanOutOfMemory = false;
  // Finalizers that run out of memory. Such a finalizer is left out: an
  // object is destroyed after its finalizer whatever it did, so what it held
  // comes free. Until one does not run out of memory the state is short: the
  // others due are not tried at every binding's entry and in whole batches,
  // each failure a collection of the whole heap (at the 512 MB bound no frame
  // ended), nor held until the memory fell below the bound (the memory that
  // would fall is often held by the very objects whose finalizers wait, so
  // the wait never ended and the objects were never freed): each frame's
  // start takes a step of the collector (what the ones left out held) and
  // tries the oldest one; the first that does not run out of memory ends it.
  struct SFinalizerShortage {
    bool failed = false;
    uint64_t leftOut = 0;
    bool reported = false;    // the first failure's Warning row
    bool endReported = false; // the first end's Info row
    bool inCall = false;      // a finalizer runs now (its memory error is the shortage's)
    bool finalRounds = false; // the close's rounds, which end at such a failure themselves
  };
  SFinalizerShortage mFinalizerShortage;
  // After a finalizer ran out of memory: it is left out (rows the first time).
  void LeaveOutForMemory();
  // A finalizer ran: the shortage ends.
  void EndFinalizerShortage();
  // The collector's step of a frame's start while short of memory: a part of
  // a cycle, so that a cycle takes a few tens of frames whatever the heap.
  void StepCollectorInShortage();
  static int StepInProtectedCall(lua_State* L);
  // Objects made for the scripts while the state closed (Lua finalizes none of them).
  std::vector<std::pair<Orrery::CLiveObject*, Orrery::SLifeRef>> mMadeWhileClosing;
  friend bool Orrery::ScriptStateClosing();
  friend void Orrery::KeepForDeletionAfterClose(Orrery::CLiveObject* object);
  char mStoppedAt[256] = {};
  // The coroutines resumed and not yet back, the innermost last.
  std::vector<lua_State*> mRunningThreads;
  IScriptConsoleOutput* mConsole = nullptr;
  std::deque<std::string> mPendingLines;
  bool mPendingShow = false;
  unsigned long mErrorCount = 0;
  uint64_t mFullCollections = 0;
  uint64_t mCollectionsAsked = 0, mCollectionsRun = 0;
};

class CScriptHost::CEngineStepsScope {
 public:
  CEngineStepsScope() : mSteps(CScriptHost::Instance().mMemory) {}

 private:
  SEngineSteps mSteps;
};

// The same host, for callers that do not name its type.
CScriptHost& GetScriptHost();

// The name scripts know a bound class by ("CompositionSequence" for
// Orrery::CCompositionSequence), for rows that name engine objects; a class
// that is not bound gives its C++ name without the namespace.
std::string ScriptClassName(const std::type_info& type);

// The message handler of every protected call: reports the error and returns 1
// (the error value stays the call's one result; it is popped by the caller).
int ScriptErrorHandler(lua_State* L);
// Leaves the traceback of the string or number in stack slot 1 on top of the
// stack; leaves the stack unchanged otherwise. Returns 1.
int LuaTraceback(lua_State* L);

template <class R, class... A>
R CScriptHost::CompleteCall(int base, int extra, const std::string& name, const A&... args) {
  constexpr bool kVoid = std::is_void_v<R>;
  if (base == 0) {  // nothing to call: reported
    if constexpr (kVoid)
      return;
    else
      return ScriptResult<R>::Empty();
  }
  bool ok = PushArgs(name, args...);
  if (ok) ok = FinishCall(base, static_cast<int>(sizeof...(A)) + extra, kVoid ? 0 : 1);
  if constexpr (kVoid) {
    EndCall(base);
  } else {
    R result = ok ? ScriptResult<R>::Read(mState, -1) : ScriptResult<R>::Empty();
    EndCall(base);
    return result;
  }
}

template <class R, class... A>
R CScriptHost::CallFunction(const std::string& name, const A&... args) {
  return CompleteCall<R>(BeginCall(name), 0, name, args...);
}

template <class R, class... A>
R CScriptHost::CallFunctionWithContext(const std::string& context, const std::string& name, const A&... args) {
  return CompleteCall<R>(BeginCall(name, context), 0, name, args...);
}

template <class R, class... A>
R CScriptHost::CallMethod(const luabind::adl::object& self, const std::string& method, const A&... args) {
  return CompleteCall<R>(BeginMethodCall(self, method, std::string()), 1, method, args...);
}

template <class R, class... A>
R CScriptHost::CallMethodOf(const std::string& owner, const luabind::adl::object& self, const std::string& method,
                            const A&... args) {
  return CompleteCall<R>(BeginMethodCall(self, method, owner), 1, method, args...);
}

template <class T>
void CScriptHost::SetGlobal(const std::string& name, const T& value) {
  lua_State* L = GetState();
  if (L == nullptr) return;  // closed
  SEngineSteps steps(mMemory);
  int top = lua_gettop(L);
  // Set raw: a metatable a script put on the globals (a "strict" mode) would
  // run script code here, outside every protected call.
  lua_pushlstring(L, name.data(), name.size());
  if (PushArgs(name, value)) lua_rawset(L, LUA_GLOBALSINDEX);
  lua_settop(L, top);
}
