#pragma once
// The application's script interface: the bitwise functions, the engine class
// "Engine" with "GetEngine", and the class "GameApp" with "GetGameApp" and
// "SetRegisteredFontSettings" (registered with the game layer's bindings,
// src/Base/ScriptBindings.h), and the global "APP" (set during initialisation).

#include <cstdint>
#include <string>

class GameApp;

// Sets the global "APP" to the application.
void PublishGameApp(GameApp* app);

// A script number as the 32-bit signed integer the bitwise functions work on:
// the integer part reduced modulo 2^32 (so 2^31 and above wrap to negative
// values, as do numbers below -2^31); NaN and infinities give 0.
int32_t ScriptNumberToInt32(double value);

namespace Orrery {
class CResourceManager;
}

// Sets a font's scale, tracking, line spacing and colour (colour text as
// "0xAARRGGBB" or a decimal number) for every user of that font, loading the
// font when needed.
void SetRegisteredFontSettings(Orrery::CResourceManager& manager, const std::string& fontName, float scale,
                               float tracking, float lineSpacing, const std::string& colour);
