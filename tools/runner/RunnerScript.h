#pragma once
// The script functions only the runner offers (tools/runner/RunnerScript.cpp).

struct lua_State;

// Registers "RunnerAttachPack", "RunnerPreloadedTextures", "RunnerPictureDecodes",
// "RunnerSameTexture" and "RunnerThrow"; the runner adds it to the script host
// after the engine's bindings.
void RegisterRunnerBindings(lua_State* L);
