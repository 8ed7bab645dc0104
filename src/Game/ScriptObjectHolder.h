#pragma once
// The script object a scripted screen holds (for the screen's .cpp and the
// bindings only: it brings in luabind).

#include "script/ScriptLuabind.h"
#include "src/Game/ScriptedGameScreen.h"

#include <set>
#include <string>

struct CScriptedGameScreen::SScriptObject : CKeptScriptObject {
  // The owner was made without its script object and that has been said
  // once: its callbacks are then skipped without a row each.
  bool missingReported = false;
};

// No script object: an empty reference or nil. A value of a closed state
// (none is kept past the close: CKeptScriptObject) is none either, and is
// not read.
inline bool IsNilObject(const luabind::object& o) {
  return !o.is_valid() || CScriptHost::StateClosed() || luabind::type(o) == LUA_TNIL;
}

// How a script error names the owner of a script object: "screen 'CInventory'
// (data/Scripts/Screens/Inventory.lua)".
inline std::string ScriptOwnerText(const char* kind, const std::string& name, const std::string& file) {
  return std::string(kind) + " '" + name + "'" + (file.empty() ? "" : " (" + file + ")");
}

// Makes the script object of a level or scripted screen: runs its file, then
// its class function className(args...). When there is no object, one Error
// row says so and why (the class function's error with its file, line and
// traceback; a file that defines no such function; a function that returned
// nil), and the callbacks are skipped from then on without a row each.
template <class... A>
void MakeScriptObject(CScriptedGameScreen::SScriptObject& script, const std::string& owner, const std::string& file,
                      const std::string& className, const A&... args) {
  CScriptHost& host = CScriptHost::Instance();
  const bool ran = host.RunFile(file);
  const std::string missing = owner + " has no script object: ";
  lua_State* L = host.GetState();
  script.missingReported = true;
  if (L == nullptr) return;  // the state closed: the game is over, the owner goes without
  lua_pushlstring(L, className.data(), className.size());
  lua_rawget(L, LUA_GLOBALSINDEX);
  const bool defined = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!defined) {
    host.ReportMessage(missing + (ran ? file + " defines no function " + className
                                      : file + " did not run (its error is the row before)"));
    return;
  }
  script.value = host.CallFunctionWithContext<luabind::object>(missing + className + "() failed: ", className, args...);
  if (!script.value.is_valid()) return;  // the failure was the one row
  const int type = luabind::type(script.value);
  if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
    host.ReportMessage(missing + className + "() returned " + lua_typename(L, type) +
                       "; it must return the object whose methods the engine calls");
    script.value = luabind::object();
    return;
  }
  script.missingReported = false;
}

// self:callback(args...) through the host's protected call; an error names the
// owner. Without a script object (nil) the callbacks are skipped: once its
// absence has been said (MakeScriptObject) without a row; otherwise each
// callback name is reported once, in `reported`. An owner without its script
// object would otherwise fill the log every frame.
template <class... A>
void CallScriptCallback(const std::string& owner, const CScriptedGameScreen::SScriptObject& script,
                        std::set<std::string>& reported, const char* callback, const A&... args) {
  const luabind::object& self = script.value;
  if (IsNilObject(self) && (script.missingReported || !reported.insert(callback).second)) return;
  CScriptHost::Instance().CallMethodOf(owner, self, callback, args...);
}
