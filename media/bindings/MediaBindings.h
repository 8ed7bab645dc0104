#pragma once
// The media layer's bindings (see script/ScriptRegistry.h for the convention).

struct lua_State;

// Registers the media layer's classes and functions, in this order:
void RegisterMediaBindings(lua_State* L);

// media/bindings/AudioBindings.cpp: "SoundEntity", "VoiceEntity" (on
// "SoundEntity"), "MusicEntity", "AmbientSoundEntity" (on "CEntity"), their
// factories, and the forms of "PlayMusic" with an end callback.
void RegisterAudioEntityBindings(lua_State* L);
// media/bindings/VideoBindings.cpp: "MovieEntity", "CVideoEntity" (on "CEntity")
// and their factories.
void RegisterVideoBindings(lua_State* L);
