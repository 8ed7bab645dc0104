#pragma once
// The application's script interface: the bitwise functions (bound while the
// application is constructed), the engine class "Engine" with "GetEngine",
// and the class "GameApp" with "APP", "GetGameApp" and
// "SetRegisteredFontSettings" (bound during initialisation).

#include <cstdint>
#include <string>

class GameApp;

// "bitwise_and", "bitwise_or", "bitwise_xor", "bitwise_not". This is the
// application's first entry into the script host.
void RegisterBitwiseScriptFunctions();

// Registers the class "GameApp" and its free functions, and sets "APP".
void BindGameAppToScripts(GameApp* app);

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
