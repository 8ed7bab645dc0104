#pragma once
// The script object a scripted screen holds (for the screen's .cpp and the
// bindings only: it brings in luabind).

#include "script/ScriptLuabind.h"
#include "src/Game/ScriptedGameScreen.h"

struct CScriptedGameScreen::SScriptObject {
  luabind::object value;
};
