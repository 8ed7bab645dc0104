#include "script/ScriptLoops.h"

namespace script {

int NextSnapshotValue(lua_State* L) {
  const lua_Integer next = lua_tointeger(L, lua_upvalueindex(2)) + 1;
  lua_rawgeti(L, lua_upvalueindex(1), static_cast<int>(next));
  if (lua_isnil(L, -1)) return 1;  // the end stays the end
  lua_pushinteger(L, next);
  lua_replace(L, lua_upvalueindex(2));
  return 1;
}

}  // namespace script
