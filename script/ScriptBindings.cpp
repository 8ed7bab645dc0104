/*
 * Registers the sprite, file and resource bindings, in that order.
 */
#include "script/ScriptBindings.h"

void RegisterScriptLayerBindings(lua_State* L) {
  RegisterSpriteBindings(L);
  RegisterFileFunctions(L);
  RegisterResourceBindings(L);
}
