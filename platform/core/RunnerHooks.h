// Hooks of the deterministic runner into the platform's frame loop, and the
// input injection that feeds events through the same path as the window's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct luxRunnerHooks {
  // Above 0: every frame's delta is exactly this many seconds, the loop never
  // waits for the clock and never sleeps (total time = frames x step).
  float fixedStep = 0.0f;
  // Called before each frame's OnFrame with the frame's number (0 = first frame);
  // inject input here.
  std::function<void(uint64_t frame)> beforeFrame;
  // Called after the frame's OnFrame (its update), before its OnRender.
  std::function<void(uint64_t frame)> afterUpdate;
  // Called around the start of the frame's scene on the screen (Gfx_BeginScene
  // in OnRender), which first shows the frame before it: that present waits
  // while the device still draws it. beforeScene comes before the present,
  // sceneBegun once the scene has begun.
  std::function<void(uint64_t frame)> beforeScene;
  std::function<void(uint64_t frame)> sceneBegun;
  // Called when the frame's picture is finished, right before it is presented
  // (the back buffer holds the frame: read it back here for screenshots).
  std::function<void(uint64_t frame)> beforePresent;
  // Called after the frame (after OnRender), before the frame's input is cleared.
  std::function<void(uint64_t frame)> afterFrame;
  // Above 0: the loop ends after this many frames.
  uint64_t stopAfterFrames = 0;
};

// Installs the hooks on the platform instance (null removes them). The hooks
// object must outlive the loop.
void luxSetRunnerHooks(luxRunnerHooks* hooks);
// Frames run (OnFrame calls) since System_Initiate.
uint64_t luxFrameCounter();

// Input injection. The events go through the same handling as the events of
// the window system (key flags, characters, modifier flags, coordinate mapping,
// queue). Positions are game coordinates; they are mapped to the window and back
// like real mouse positions.
namespace luxInject {
// Modifier bits: 0x1 Shift, 0x2 Ctrl, 0x4 Alt, 0x8 Caps Lock, 0x10 Scroll Lock, 0x20 Num Lock.
void Key(int virtualKey, bool down, unsigned modifiers = 0, bool repeat = false);
// Down then up of one key.
void KeyPress(int virtualKey, unsigned modifiers = 0);
// Text typed through the window system's text input (UTF-8). A key press that
// types a character (Key) sends its text input by itself.
void Text(const std::string& utf8);
// Text typed on the keyboard, as a player types it: each character that a key of
// the US layout types is a press of that key (with Shift where the character
// needs it), which gives its key events (the developer console reads those) and
// its text input (text fields read that); any other character (a letter with a
// diacritic, a control character) comes as text input alone, as an input
// method gives it.
void Type(const std::string& utf8);
void MouseMove(float x, float y);
// button: 1 left, 2 right, 4 middle. A mouse move to (x, y) comes first when the
// pointer is elsewhere.
void MouseButton(int button, bool down, float x, float y, bool doubleClick = false);
void Click(int button, float x, float y);
void Wheel(int notches);
// The window's close box.
void CloseRequest();
// The window losing or gaining the keyboard focus.
void Focus(bool gained);
}  // namespace luxInject

// Saves the current back buffer as a 24-bit BMP at the given path (overwrites:
// the runner chooses its own names). False without a device.
bool luxSaveBackBuffer(const std::string& path);
