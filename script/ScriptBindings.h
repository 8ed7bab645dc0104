#pragma once
// The script layer's bindings (see script/ScriptRegistry.h for the convention).

struct lua_State;

// Registers the script layer's classes and functions, in this order:
void RegisterScriptLayerBindings(lua_State* L);

// script/SpriteScriptBindings.cpp: "spr", "Animation" (on "spr").
void RegisterSpriteBindings(lua_State* L);
// script/FileScriptFunctions.cpp: "vector_string" and the file and path functions.
void RegisterFileFunctions(lua_State* L);
// script/ResourceScriptBindings.cpp: the particle-system classes, the text
// table's functions and the background preloader ("CResourcePreloadManager",
// "GResourcePreloadManager", "IsPreloadManagerEnabled").
void RegisterResourceBindings(lua_State* L);
