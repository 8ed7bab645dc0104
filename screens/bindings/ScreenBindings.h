#pragma once
// The screens layer's bindings (see script/ScriptRegistry.h for the convention).

struct lua_State;

// Registers "ButtonListener", "ListboxListener", "ScreenEntity" (on
// "GUIControl"), "CScreenEx" with "CreateScreen", and "ScreentController".
void RegisterScreenBindings(lua_State* L);
