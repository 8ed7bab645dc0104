#pragma once
// How the engine's classes and functions are registered with the scripts.
//
// Each layer that binds to scripts has one registration function, which
// registers that layer's classes and functions in order, a base class before the
// classes built on it (luabind copies a base's methods into a class when that
// class is registered):
//
//   layer      function                      declared in
//   script     RegisterScriptLayerBindings   script/ScriptBindings.h
//   framework  RegisterFrameworkBindings     framework/bindings/FrameworkBindings.h (framework/, Orrery/Engine/)
//   gui        RegisterGuiBindings           gui/bindings/GuiBindings.h
//   screens    RegisterScreenBindings        screens/bindings/ScreenBindings.h
//   media      RegisterMediaBindings         media/bindings/MediaBindings.h
//   game       RegisterGameBindings          src/Base/ScriptBindings.h
//
// RegisterEngineScriptBindings (src/Base/ScriptBindings.h) calls them, lowest layer
// first. A program hands it to the host before the host's first use (GameApp's
// construction does, and so does the tests' main) and may add its own functions
// after it (the runner's, a test's probe classes):
//
//   CScriptHost::AddBindings(&RegisterEngineScriptBindings);
//   CScriptHost::AddBindings(&RegisterRunnerBindings);
//
// The host runs the functions it was given, in the order given, at its next
// entry (GetState, RunFile, DoString, CallFunction...), then puts the fast
// methods in place (script/FastMethods.h). Each function runs once per process,
// however often it is added. Nothing is registered by static initialisation.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

using ScriptRegistration = void (*)(lua_State* L);

// A global function written against Lua's C interface (luabind records the
// types of the functions it binds; these say theirs), for RegisterCFunctions.
struct SScriptCFunction {
  const char* name;
  lua_CFunction function;
  const char* arguments;  // as the script reference shows them: "string, string?"
  const char* results;    // "boolean", "number, number, number", "" for none
};

// Registers each function under its global name and keeps its description for
// the script reference (docs/script-api.md).
void RegisterCFunctions(lua_State* L, std::initializer_list<SScriptCFunction> functions);
// The description of the function at `index` when it was registered so.
bool FindCFunctionDescription(lua_State* L, int index, std::string& arguments, std::string& results);

// Pushes the table kept in the Lua registry under the light userdata `key` (the
// address of a static of the caller), made empty on first use.
void PushRegistryTable(lua_State* L, const void* key);

class CScriptRegistry {
 public:
  static CScriptRegistry& Instance();

  // Queues fn, unless it was queued before (it then runs once, where it was
  // first queued).
  void Add(ScriptRegistration fn);

  // Runs and empties the queue, in the order queued, then puts the fast methods
  // in place. The queue is emptied first, so a registration that enters the host
  // again runs nothing twice; one queued meanwhile waits for the next entry. An
  // exception of a registration leaves the rest of the batch unrun.
  void RunPending(lua_State* L);

  bool HasPending() const { return !mQueue.empty(); }
  std::size_t PendingCount() const { return mQueue.size(); }

 private:
  CScriptRegistry() = default;
  std::vector<ScriptRegistration> mQueue;
  std::vector<ScriptRegistration> mSeen;  // every function ever queued
};
