#pragma once
// The gui layer's bindings (see script/ScriptRegistry.h for the convention).

struct lua_State;

// Registers "RefCounter", "GUIControl" (on "CEntity") and the controls built on
// it, with their factory functions.
void RegisterGuiBindings(lua_State* L);
