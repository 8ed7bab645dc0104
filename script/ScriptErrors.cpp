#include "script/ScriptErrors.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <lua.hpp>
#include <luabind/error.hpp>
#include <luabind/exception_handler.hpp>

#include "script/ScriptIntegers.h"

namespace script {

const char kUnknownExceptionText[] = "the engine could not do it (an error of an unknown kind)";

namespace {

const char kNoMemory[] = "not enough memory";
const char kLibraryPrefix[] = "std::";

// Copies `text` into `out` (cut to `size`, always ended), leaving out every
// "std::".
void CopyWithoutLibraryPrefix(char* out, std::size_t size, const char* text) {
  const std::size_t prefix = sizeof kLibraryPrefix - 1;
  std::size_t n = 0;
  while (*text != '\0' && n + 1 < size) {
    if (std::strncmp(text, kLibraryPrefix, prefix) == 0) {
      text += prefix;
      continue;
    }
    out[n++] = *text++;
  }
  out[n] = '\0';
}

// The translation luabind asks when a bound call threw: it pushes the error
// value that luabind then raises (handle_exception_aux). Registered last, it
// is the innermost of luabind's handlers, so it sees every exception first.
// The text is copied into the frame before the catch ends, so nothing Lua
// does afterwards (it may fail to allocate and jump out) runs inside a catch.
class CScriptTermsTranslation : public luabind::detail::exception_handler_base {
 public:
  void handle(lua_State* L) const override {
    char text[4096];
    bool placed = false;  // the text names its place already
    try {
      try_next(L);  // no handler after this one: the exception is thrown again
    } catch (const luabind::error&) {
      return;  // its value is on the stack, as the failed call left it
    } catch (const RaisedScriptError& e) {
      std::snprintf(text, sizeof text, "%s", e.what());
      placed = true;
    } catch (const std::exception& e) {
      char buffer[512];
      std::snprintf(text, sizeof text, "%s", ExceptionText(e, buffer, sizeof buffer));
    } catch (const char* s) {
      std::snprintf(text, sizeof text, "%s", s != nullptr ? s : kUnknownExceptionText);
    } catch (...) {
      std::snprintf(text, sizeof text, "%s", kUnknownExceptionText);
    }
    if (placed) {
      lua_pushstring(L, text);
      return;
    }
    PushScriptPosition(L);
    lua_pushstring(L, text);
    lua_concat(L, 2);
  }
};

}  // namespace

void PushScriptPosition(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
    if (lua_getinfo(L, "Sl", &ar) != 0 && ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

int RaiseScriptError(lua_State* L, const char* text) {
  PushScriptPosition(L);
  lua_pushstring(L, text);
  lua_concat(L, 2);
  return lua_error(L);
}

const char* ExceptionText(const std::exception& e, char* buffer, std::size_t size) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return kNoMemory;
  const char* what = e.what();
  if (what == nullptr || *what == '\0') return "the engine could not do it";
  if (std::strstr(what, kLibraryPrefix) == nullptr || size == 0) return what;
  char name[256];
  CopyWithoutLibraryPrefix(name, sizeof name, what);
  std::snprintf(buffer, size, "the engine could not do it (%s)", name);
  return buffer;
}

void InstallExceptionTranslation() {
  static const bool installed = [] {
    luabind::detail::register_exception_handler(new CScriptTermsTranslation());
    return true;
  }();
  (void)installed;
}

}  // namespace script
