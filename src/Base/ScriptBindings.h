#pragma once
// The game layer's bindings, and the engine's: every layer's, lowest first (see
// script/ScriptRegistry.h for the convention).

struct lua_State;

// Registers the engine's whole script interface: RegisterScriptLayerBindings,
// RegisterFrameworkBindings, RegisterGuiBindings, RegisterScreenBindings,
// RegisterMediaBindings, RegisterGameBindings, in that order. GameApp's
// construction adds it to the script host.
void RegisterEngineScriptBindings(lua_State* L);

// Registers the game layer's classes and functions, in this order:
void RegisterGameBindings(lua_State* L);

// src/Base/GameAppBindings.cpp: the bitwise functions, "Engine" with
// "GetEngine", "GameApp" (on "Engine") with "GetGameApp" and
// "SetRegisteredFontSettings".
void RegisterAppBindings(lua_State* L);
// src/Base/GameManager/GameBindings.cpp: saved state, players, "CGameManager"
// (on "ScreentController"), "SpriteEntity", the log and texture functions.
void RegisterGameManagerBindings(lua_State* L);
// src/Base/GameManager/GlobalTimerScript.cpp: "Timer" (the function takes the
// global name from the class "Timer"), "TimerDoString", the "GTimer..." functions.
void RegisterGlobalTimerFunctions(lua_State* L);
// src/Game/LevelBindings.cpp: "CGameObjectBase", "CGameScreen" (on "CScreenEx")
// and the level classes built on them, "CTask", the level editor's functions.
void RegisterLevelBindings(lua_State* L);
// src/Credits/CreditsBindings.cpp: "CreditsText" with "CreateCreditsText".
void RegisterCreditsBindings(lua_State* L);
// src/Physics/PhysicsBindings.cpp: "CPhysicsObject", "b2Vec2", the joints.
void RegisterPhysicsBindings(lua_State* L);
