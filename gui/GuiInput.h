#pragma once
// What the controls read of the frame's input: the mouse position the engine
// took at the start of the frame, the platform's current mouse position, the
// per-frame key flags, the wheel and the text typed in the frame. The running game reads
// the engine and its platform; tests install their own source.

#include <cstdint>
#include <string>

class LUX;

namespace Orrery {

class IGuiInput {
 public:
  virtual ~IGuiInput() = default;
  // The mouse position stored by the engine at the start of the frame.
  virtual void GetFrameMouse(float& x, float& y) = 0;
  // The platform's mouse position now.
  virtual void GetPlatformMouse(float& x, float& y) = 0;
  virtual bool KeyDown(int key) = 0;      // went down in this frame
  virtual bool KeyReleased(int key) = 0;  // went up in this frame
  virtual bool KeyHeld(int key) = 0;      // held now
  // The control character of the key pressed in this frame (8 Backspace,
  // 13 Enter, 27 Escape), 0 when none.
  virtual int ControlCharacter() = 0;
  // The text typed in this frame (UTF-8), empty when none.
  virtual std::string TypedText() = 0;
  // The mouse wheel's notches in this frame (away from the user is positive; none by default).
  virtual int WheelDelta() { return 0; }
  // The number of the frame (it grows by one each frame): a control whose
  // last mouse step was not in the frame before missed frames. 0 by default:
  // no frame is missed.
  virtual uint64_t Frame() { return 0; }
};

// The running engine's platform, or null (tests without one).
LUX* GuiPlatform();

// The source the controls read; the engine's unless a test installed another.
IGuiInput& GuiInput();
// Installs a source (null restores the engine's). The caller keeps it alive.
void SetGuiInput(IGuiInput* input);

}  // namespace Orrery
