#pragma once
// The framework layer's bindings, of framework/ and Orrery/Engine/ (see
// script/ScriptRegistry.h for the convention).

struct lua_State;

// Registers the framework layer's classes and functions, in this order:
void RegisterFrameworkBindings(lua_State* L);

// framework/bindings/FrameworkBindings.cpp: "Timer", "CRenderClipper", "CEntity"
// and the entities, effectors and console built on it, "Vector", "Rect", the
// input, utility and system-folder functions.
void RegisterEntityBindings(lua_State* L);
// Orrery/Engine/bindings/VisualBindings.cpp: "CAnimation" (on "Animation") and
// the visual entities (on "CEntity", "CAutoRegisterEntity", "CRenderClipper").
void RegisterVisualBindings(lua_State* L);
// Orrery/Engine/bindings/GameObjectGeometryBindings.cpp: "IsIntersect",
// "ScreenToLocal", "LocalToScreen", "ScreenToTexture", "TextureToScreen".
void RegisterGameObjectGeometryFunctions(lua_State* L);
// framework/bindings/AudioScriptFunctions.cpp: "PlaySound", "LoadMusic"...
void RegisterAudioFunctions(lua_State* L);
