/*
 * Supplies the input source the controls read: GuiInput returns the source installed through
 * SetGuiInput when there is one, else a built-in source that asks the running engine and its
 * platform on every call. Each query of the built-in source falls back to zero, false or empty
 * text when there is no engine or platform, so controls can update without one.
 */
#include "gui/GuiInput.h"

#include "framework/Engine.h"
#include "platform/core/LUX.h"

namespace Orrery {

LUX* GuiPlatform() {
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  return engine ? engine->GetLux() : nullptr;
}

namespace {

class CEngineGuiInput : public IGuiInput {
 public:
  void GetFrameMouse(float& x, float& y) override {
    SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
    x = engine ? engine->GetMouseX() : 0.0f;
    y = engine ? engine->GetMouseY() : 0.0f;
  }
  void GetPlatformMouse(float& x, float& y) override {
    x = y = 0.0f;
    if (LUX* lux = GuiPlatform()) lux->GetMousePos(&x, &y);
  }
  bool KeyDown(int key) override {
    LUX* lux = GuiPlatform();
    return lux && lux->Input_KeyDown(key);
  }
  bool KeyReleased(int key) override {
    LUX* lux = GuiPlatform();
    return lux && lux->Input_KeyReleased(key);
  }
  bool KeyHeld(int key) override {
    LUX* lux = GuiPlatform();
    return lux && lux->Input_GetKeyState(key);
  }
  int ControlCharacter() override {
    LUX* lux = GuiPlatform();
    if (!lux) return 0;
    const int c = lux->Input_GetCharacter();
    // Any other character, printable ones included, reads as 0; typed text comes through TypedText
    // instead.
    return (c == 8 || c == 13 || c == 27) ? c : 0;
  }
  std::string TypedText() override {
    LUX* lux = GuiPlatform();
    const char* text = lux ? lux->Input_GetText() : nullptr;
    return text ? std::string(text) : std::string();
  }
  uint64_t Frame() override {
    SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
    return engine ? engine->GetFrameNumber() : 0;
  }
  int WheelDelta() override {
    LUX* lux = GuiPlatform();
    return lux ? lux->Input_GetWheelDelta() : 0;
  }
};

CEngineGuiInput gEngineInput;
IGuiInput* gInput = nullptr;

}  // namespace

// The installed source wins until SetGuiInput(nullptr) clears it, and the built-in source is then
// used again.
IGuiInput& GuiInput() { return gInput ? *gInput : gEngineInput; }
void SetGuiInput(IGuiInput* input) { gInput = input; }

}  // namespace Orrery
