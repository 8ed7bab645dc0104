/*
 * Checks that luabind and Lua 5.1 link and run together: a bound C++ function is called from a
 * chunk, and its result is joined with _VERSION.
 */
#include <gtest/gtest.h>
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <luabind/luabind.hpp>

#include "script/CheckedPointer.h"

namespace {
int Twice(int v) { return 2 * v; }
}  // namespace

// The script binder and Lua 5.1 link and run together.
TEST(Build, LuabindRunsAgainstLua51) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luabind::open(L);
  luabind::module(L)[luabind::def("Twice", &Twice)];
  // Twice(21) gives 42, and concatenating it with _VERSION yields "42Lua 5.1".
  ASSERT_EQ(0, luaL_dostring(L, "result = Twice(21) .. _VERSION"));
  lua_getglobal(L, "result");
  EXPECT_STREQ("42Lua 5.1", lua_tostring(L, -1));
  lua_close(L);
}
