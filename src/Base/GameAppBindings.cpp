// The application's script interface. All luabind code of the application
// lives here.
#include "src/Base/GameAppBindings.h"

#include <cmath>
#include <string>

#include "script/ScriptDocs.h"
#include "script/ScriptLuabind.h"

#include "Orrery/Engine/ResourceNames.h"
#include "framework/Engine.h"
#include "platform/files/TextConvert.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/luxFont.h"
#include "src/Base/GameApp.h"
#include "src/Base/ScriptBindings.h"

using namespace luabind;
using SOLVFramework::CEngine;

// The integer part is reduced into 0..2^32-1 and then read back as signed. For 3000000000.7, trunc
// gives 3000000000, fmod leaves it as is, and the signed result is -1294967296. For -1.5, trunc
// gives -1, fmod gives -1, adding 2^32 gives 4294967295, and that is read back as -1.
int32_t ScriptNumberToInt32(double value) {
  // fmod of an infinity yields NaN, and converting a NaN to an integer has no defined result, so
  // every non-finite input stops here with 0.
  if (!std::isfinite(value)) return 0;
  // trunc first drops the fraction toward zero, so 2.9 and -2.9 become 2 and -2. fmod keeps the
  // sign of the dividend, which is why a negative remainder is still possible here.
  double wrapped = std::fmod(std::trunc(value), 4294967296.0);  // (-2^32, 2^32)
  // Moves a negative remainder into 0..2^32-1 so the conversion to uint32_t below is in range.
  if (wrapped < 0) wrapped += 4294967296.0;
  // Values from 2^31 upward come out negative: 2147483648 gives -2147483648 and 4294967295 gives
  // -1.
  return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

// The settings are written on the font object the manager hands out, so every text drawn with that
// font changes, not only texts made later. The four settings are applied together or not at all.
void SetRegisteredFontSettings(Orrery::CResourceManager& manager, const std::string& fontName, float scale,
                               float tracking, float lineSpacing, const std::string& colour) {
  Orrery::CResourceManager::FontHandle handle = manager.GetFont(fontName);
  luxFont* font = handle.Get();
  // A font the manager cannot give: a warning naming it, and no field is touched.
  if (font == nullptr) {
    Orrery::WarnMissingFont(fontName);
    return;
  }
  font->scale = scale;
  font->tracking = tracking;
  font->lineSpacing = lineSpacing;
  // The colour text is parsed only after the three numbers are stored.
  font->SetColor(ParseColorString(colour));
}

namespace {

// --- bitwise functions ------------------------------------------------------

int BitwiseAnd(double a, double b) { return ScriptNumberToInt32(a) & ScriptNumberToInt32(b); }
// Each operand is converted on its own, so bitwise_or(4294967301, 0) gives 5. Results are signed,
// so bitwise_or(2147483648, 0) gives -2147483648.
int BitwiseOr(double a, double b) { return ScriptNumberToInt32(a) | ScriptNumberToInt32(b); }
int BitwiseXor(double a, double b) { return ScriptNumberToInt32(a) ^ ScriptNumberToInt32(b); }
// ~ works on the signed value: bitwise_not(0) gives -1 and bitwise_not(-1) gives 0.
int BitwiseNot(double a) { return ~ScriptNumberToInt32(a); }

// --- the engine -----------------------------------------------------------------

CEngine* Script_GetEngine() { return SOLVFramework::GetEngine(); }
// Free functions that take the object first, so luabind binds them as methods with the object as
// self.
void Engine_SetCursor(CEngine& e, const std::string& name) { e.SetCursor(name); }
std::string Engine_GetCursor(const CEngine& e) { return e.GetCursor(); }

// --- the application --------------------------------------------------------

GameApp* Script_GetGameApp() { return dynamic_cast<GameApp*>(SOLVFramework::GetEngine()); }

// Registered together with App_SetCustomCursorLater under the one script name SetCustomCursor, and
// the script's argument count picks between them. With one argument the cursor switches at once;
// with two, it is stored as the pending cursor.
void App_SetCustomCursorNow(GameApp& app, const std::string& name) { app.SetCustomCursor(name); }
void App_SetCustomCursorLater(GameApp& app, const std::string& name, float delay) {
  app.SetPendingCustomCursor(name, delay);
}
void App_SetCursorMode(GameApp& app, int mode) { app.SetCursorMode(mode); }
int App_GetCursorMode(const GameApp& app) { return app.GetCursorMode(); }
float App_GetCurrentTime(const GameApp& app) { return app.GetCurrentTime(); }
// The program ends after the current frame; the script is told false.
bool App_Exit(GameApp& app) {
  // The bool that Exit returns is dropped here.
  app.Exit();
  // The script always gets false, whatever Exit returned.
  return false;
}
void App_PerformExit(GameApp& app) { app.PerformExit(); }
bool App_IsFullScreen(const GameApp& app) { return app.IsFullScreen(); }
void App_OpenUrlFromFile(GameApp& app, const std::string& file) { app.OpenUrlFromFile(file); }
void App_Minimize(GameApp& app) { app.Minimize(); }
// The script name says "NotOverWindow", while the call it reaches is SetTrackMouseOutsideWindow.
void App_SetTrackMouseNotOverWindow(GameApp& app, bool on) { app.SetTrackMouseOutsideWindow(on); }
// Appended with no separator, so each call's text follows the previous one directly; the debug
// text only grows.
void App_PushDebugInfoString(GameApp& app, const std::string& text) { app.PushDebugInfoString(text); }
void App_SetStripesDisabled(GameApp& app, bool disabled) { app.SetStripesDisabled(disabled); }

void FontSettings(const std::string& font, float scale, float tracking, float spacing, const std::string& colour) {
  // Works on the resource manager singleton; the result of Instance() is dereferenced without a
  // check.
  SetRegisteredFontSettings(*Orrery::CResourceManager::Instance(), font, scale, tracking, spacing, colour);
}
// The four-argument script form: the colour is always opaque white, "0xFFFFFFFF".
void FontSettingsWhite(const std::string& font, float scale, float tracking, float spacing) {
  FontSettings(font, scale, tracking, spacing, "0xFFFFFFFF");
}

// Numbers go to the bitwise functions as 32-bit integers: truncated, wrapped
// modulo 2^32; NaN and infinities are 0.
const script::SDoc kAppDocs[] = {
    {"bitwise_and(a, b)", "a AND b of the two numbers as 32-bit integers (truncated, wrapped; NaN is 0), signed."},
    {"bitwise_or(a, b)", "a OR b as 32-bit integers, signed."},
    {"bitwise_xor(a, b)", "a XOR b as 32-bit integers, signed."},
    {"bitwise_not(a)", "The bits of a as a 32-bit integer turned over, signed."},
    {"Engine", "The engine root (`GetEngine()`); the application `GameApp` is one."},
    {"Engine:SetCursor(sprite)",
     "The Sprite the engine draws at the mouse while the system cursor is hidden; the game "
     "draws its own cursor instead (`APP:SetCustomCursor`), so it shows nothing there."},
    {"Engine:GetCursor()", "The name given to `SetCursor`."},
    {"GetEngine()", "The engine root (the application)."},
    {"GameApp", "The application (the global `APP`): cursors, time, exit, the window."},
    {"GameApp:SetCustomCursor(name)",
     "Shows the cursor Animation of that name from the resource script (a Warning "
     "row when it is not declared; in mode 1 the system arrow then shows instead)."},
    {"GameApp:SetCustomCursor(name, delay)",
     "Switches to that cursor once `delay` seconds have passed (a later call "
     "replaces it)."},
    {"GameApp:SetCursorMode(mode)",
     "How the pointer is shown: 0 none, 1 the cursor picture (the default), 2 the "
     "system arrow, 3 the system cursor of the cursor's name, 4 the arrow with the "
     "picture small beside it."},
    {"GameApp:GetCursorMode()", "The cursor mode, 0..4."},
    {"GameApp:GetCurrentTime()", "Seconds since the game started."},
    {"GameApp:Exit()", "Ends the game after this frame (saving the players and the window mode). Returns false."},
    {"GameApp:PerformExit()",
     "Ends the game after this frame: the window mode goes into app.ini, the players are "
     "saved."},
    {"GameApp:IsFullScreen()", "True in full screen, false in a window."},
    {"GameApp:OpenUrlFromFile(file)",
     "Opens the web address on the first line of the file in the browser (http and "
     "https only; anything else does nothing)."},
    {"GameApp:Minimize()", "Minimizes the game's window."},
    {"GameApp:SetTrackMouseNotOverWindow(on)",
     "true: the game's cursor is hidden while the mouse is outside the "
     "window (the system arrow shows there) and comes back inside."},
    {"GameApp:PushDebugInfoString(text)", "Appends text to the application's debug information."},
    {"GameApp:SetStripesDisabled(disabled)", "true: the side strips of the wide screen are not drawn."},
    {"GetGameApp()", "The application (the same as `APP`)."},
    {"SetRegisteredFontSettings(font, scale, tracking, lineSpacing)",
     "Changes a loaded font (its file) for every text "
     "using it: scale, space between letters, line "
     "spacing factor; colour opaque white. The engine itself sets \"data/Font/comics.fnt\" to scale 0.7 and "
     "tracking -9 after GameInit.lua has run: change it from `InitResources` on."},
    {"SetRegisteredFontSettings(font, scale, tracking, lineSpacing, color)",
     "As the four-argument form, with a colour "
     "string \"0xAARRGGBB\"."},
};

}  // namespace

// One module block registers everything. GameApp is declared with CEngine as its base, so
// SetCursor and GetCursor also work on APP. The same-name pairs, SetCustomCursor and
// SetRegisteredFontSettings, are told apart by argument count.
void RegisterAppBindings(lua_State* L) {
  module(L)[def("bitwise_and", &BitwiseAnd), def("bitwise_or", &BitwiseOr), def("bitwise_xor", &BitwiseXor),
            def("bitwise_not", &BitwiseNot),
            class_<CEngine>("Engine").def("SetCursor", &Engine_SetCursor).def("GetCursor", &Engine_GetCursor),
            def("GetEngine", &Script_GetEngine),
            class_<GameApp, CEngine>("GameApp")
                .def("SetCustomCursor", &App_SetCustomCursorNow)
                .def("SetCustomCursor", &App_SetCustomCursorLater)
                .def("SetCursorMode", &App_SetCursorMode)
                .def("GetCursorMode", &App_GetCursorMode)
                .def("GetCurrentTime", &App_GetCurrentTime)
                .def("Exit", &App_Exit)
                .def("PerformExit", &App_PerformExit)
                .def("IsFullScreen", &App_IsFullScreen)
                .def("OpenUrlFromFile", &App_OpenUrlFromFile)
                .def("Minimize", &App_Minimize)
                .def("SetTrackMouseNotOverWindow", &App_SetTrackMouseNotOverWindow)
                .def("PushDebugInfoString", &App_PushDebugInfoString)
                .def("SetStripesDisabled", &App_SetStripesDisabled),
            def("GetGameApp", &Script_GetGameApp),
            def("SetRegisteredFontSettings", &FontSettingsWhite),
            def("SetRegisteredFontSettings", &FontSettings)];
  // The descriptions are handed over only after all the registrations.
  script::Describe(kAppDocs);
}

// Stores the given pointer as the global APP. GetGameApp instead reaches the application through
// GetEngine with a dynamic_cast, which gives null when the engine is not a GameApp.
void PublishGameApp(GameApp* app) { CScriptHost::Instance().SetGlobal("APP", app); }
