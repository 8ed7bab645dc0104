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

// self:callback(args...) through the host's protected call. Without a script
// object (nil) each callback name is reported once, in `reported`, then skipped:
// an owner without its script object would otherwise fill the log every frame.
template <class... A>
void CallScriptCallback(const luabind::object& self, std::set<std::string>& reported, const char* callback,
                        const A&... args) {
  if (IsNilObject(self) && !reported.insert(callback).second) return;
  CScriptHost::Instance().CallMethod(self, callback, args...);
}
