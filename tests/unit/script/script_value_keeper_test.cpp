// The script values native code keeps are let go before their state closes
// (script/ScriptValueKeeper.h): the host's close drops every value of its state
// that a keeper holds, through the state (the value can then be collected),
// whoever made the keeper and in whatever order keepers came and went, and
// leaves the values of other states alone.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <luabind/luabind.hpp>

#include "script/ScriptLuabind.h"

namespace {

constexpr int kKept = 5;

// A value of L whose finalizer sets the global "collected<i>".
luabind::object CollectableValue(lua_State* L, int i) {
  const std::string chunk = "local p = newproxy(true) getmetatable(p).__gc = function() collected" + std::to_string(i) +
                            " = true end return p";
  EXPECT_EQ(0, luaL_dostring(L, chunk.c_str()));
  luabind::object value(luabind::from_stack(L, -1));
  lua_pop(L, 1);
  return value;
}

bool Collected(lua_State* L, int i) {
  lua_getglobal(L, ("collected" + std::to_string(i)).c_str());
  const bool collected = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return collected;
}

}  // namespace

TEST(ScriptValueKeepers, TheCloseLetsGoOfEveryValueOfItsStateAndKeepsOthers) {
  struct SCase {
    const char* what;
    std::vector<int> goneBefore;  // keepers destroyed before the drop (by the order they were made)
  } const cases[] = {
      {"all alive", {}},
      {"the first made gone", {0}},
      {"the last made gone", {kKept - 1}},
      {"one in the middle gone", {2}},
      {"all but one gone", {0, 1, 3, 4}},
      {"all gone", {0, 1, 2, 3, 4}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    lua_State* closing = luaL_newstate();
    luaL_openlibs(closing);
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    {
      std::vector<std::unique_ptr<CKeptScriptObject>> kept;
      for (int i = 0; i < kKept; ++i) {
        kept.push_back(std::make_unique<CKeptScriptObject>());
        kept.back()->value = CollectableValue(closing, i);
      }
      CKeptScriptObject foreign;
      foreign.value = CollectableValue(other, 0);
      for (int i : c.goneBefore) kept[i].reset();

      CScriptValueKeeper::DropAll(closing);
      lua_gc(closing, LUA_GCCOLLECT, 0);
      lua_gc(other, LUA_GCCOLLECT, 0);
      for (int i = 0; i < kKept; ++i) {
        // Released (by its keeper's end or by the drop), not only forgotten: collected.
        EXPECT_TRUE(Collected(closing, i)) << i;
        if (kept[i]) {
          EXPECT_FALSE(kept[i]->value.is_valid()) << i;
        }
      }
      EXPECT_TRUE(foreign.value.is_valid());
      EXPECT_FALSE(Collected(other, 0));
    }
    lua_close(other);
    lua_close(closing);
  }
}
