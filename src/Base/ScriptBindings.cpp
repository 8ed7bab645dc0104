/*
 * Registers the script interface in a fixed order. RegisterEngineScriptBindings calls each lower
 * layer's registration before the game layer's, and RegisterGameBindings then registers the game's
 * own groups of classes and functions one after another.
 */
#include "src/Base/ScriptBindings.h"

#include "framework/bindings/FrameworkBindings.h"
#include "gui/bindings/GuiBindings.h"
#include "media/bindings/MediaBindings.h"
#include "screens/bindings/ScreenBindings.h"
#include "script/ScriptBindings.h"

void RegisterEngineScriptBindings(lua_State* L) {
  RegisterScriptLayerBindings(L);
  RegisterFrameworkBindings(L);
  RegisterGuiBindings(L);
  RegisterScreenBindings(L);
  RegisterMediaBindings(L);
  RegisterGameBindings(L);
}

void RegisterGameBindings(lua_State* L) {
  RegisterAppBindings(L);
  RegisterGameManagerBindings(L);
  RegisterGlobalTimerFunctions(L);
  RegisterLevelBindings(L);
  RegisterCreditsBindings(L);
  RegisterPhysicsBindings(L);
}
