#pragma once
// The script value a composition sequence keeps for its end action (luabind
// stays out of the sequence's own header; include this in .cpp files only).

#include <luabind/object.hpp>

#include "Orrery/Engine/CompositionSequence.h"
#include "script/CheckedPointer.h"
#include "script/ScriptLuabind.h"

struct Orrery::CCompositionSequence::SScriptObject : CKeptScriptObject {};
