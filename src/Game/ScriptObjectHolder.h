#pragma once
// The script object a scripted screen holds (for the screen's .cpp and the
// bindings only: it brings in luabind).

#include "script/ScriptLuabind.h"
#include "src/Game/ScriptedGameScreen.h"

#include <set>
#include <string>

struct CScriptedGameScreen::SScriptObject {
  luabind::object value;
};

// No script object: an empty reference or nil.
inline bool IsNilObject(const luabind::object& o) { return !o.is_valid() || luabind::type(o) == LUA_TNIL; }

// How a script error names the owner of a script object: "screen 'CInventory'
// (data/Scripts/Screens/Inventory.lua)".
inline std::string ScriptOwnerText(const char* kind, const std::string& name, const std::string& file) {
  return std::string(kind) + " '" + name + "'" + (file.empty() ? "" : " (" + file + ")");
}

// self:callback(args...) through the host's protected call; an error names the
// owner. Without a script object (nil) each callback name is reported once, in
// `reported`, then skipped: an owner without its script object would otherwise
// fill the log every frame.
template <class... A>
void CallScriptCallback(const std::string& owner, const luabind::object& self, std::set<std::string>& reported,
                        const char* callback, const A&... args) {
  if (IsNilObject(self) && !reported.insert(callback).second) return;
  CScriptHost::Instance().CallMethodOf(owner, self, callback, args...);
}
