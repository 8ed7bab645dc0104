// Where the running script is, for the rows that report what a script asked
// for: a missing picture, a declaration of the wrong kind. The platform cannot
// see the scripts; the script host installs the provider when it makes its
// state.
#pragma once

#include <string>

namespace lux {

// Returns "file:line" of the innermost script function running on the calling
// thread ("data/Scripts/Levels/Cove.lua:12"), or an empty text when no script
// runs there (the engine's own work, another thread).
using ScriptLocationProvider = std::string (*)();

// Installs the provider (null removes it); returns the one before.
ScriptLocationProvider SetScriptLocationProvider(ScriptLocationProvider provider);

// The provider's answer; empty without a provider.
std::string ScriptLocation();

// " (script data/Scripts/Levels/Cove.lua:12)" to end a row with, or an empty
// text when no script runs.
std::string ScriptLocationSuffix();

}  // namespace lux
