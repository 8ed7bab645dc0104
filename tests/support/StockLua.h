#pragma once
// A Lua 5.1 state as the system's library makes it, with its standard
// libraries and nothing of the engine's: what a script gets from standard Lua,
// for tests that compare the engine's results with it.

#include <string>

#include <lua.hpp>

namespace testsupport {

class StockLua {
 public:
  StockLua() : mState(luaL_newstate()) { luaL_openlibs(mState); }
  ~StockLua() { lua_close(mState); }
  StockLua(const StockLua&) = delete;
  StockLua& operator=(const StockLua&) = delete;

  lua_State* State() const { return mState; }

  // Runs `chunk`, named after its text as the engine's DoString names it:
  // an empty text, or the error.
  std::string Run(const std::string& chunk) {
    if (luaL_loadbuffer(mState, chunk.data(), chunk.size(), chunk.c_str()) != 0 || lua_pcall(mState, 0, 0, 0) != 0)
      return PopText();
    return std::string();
  }

  // The global function `name` called with `args` (as strings): its first
  // result as Lua's tostring gives it, or "error " and the error.
  template <class... A>
  std::string Call(const std::string& name, const A&... args) {
    lua_getglobal(mState, name.c_str());
    (Push(args), ...);
    if (lua_pcall(mState, sizeof...(A), 1, 0) != 0) return "error " + PopText();
    lua_getglobal(mState, "tostring");
    lua_insert(mState, -2);
    lua_call(mState, 1, 1);
    return PopText();
  }

 private:
  void Push(const std::string& s) { lua_pushlstring(mState, s.data(), s.size()); }
  void Push(const char* s) { lua_pushstring(mState, s); }
  void Push(double n) { lua_pushnumber(mState, n); }

  std::string PopText() {
    std::size_t length = 0;
    const char* text = lua_tolstring(mState, -1, &length);
    std::string result = text != nullptr ? std::string(text, length) : std::string("(no text)");
    lua_pop(mState, 1);
    return result;
  }

  lua_State* mState;
};

}  // namespace testsupport
