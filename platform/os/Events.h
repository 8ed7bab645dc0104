// Window-system events, already translated for the platform: keys carry the
// Windows virtual-key numbers and the character the key produces, mouse events
// carry window (client) coordinates.
#pragma once

#include <cstdint>

namespace lux::os {

// Modifier and lock bits (the same values as the input events' flags).
constexpr unsigned MOD_SHIFT = 0x1;
constexpr unsigned MOD_CTRL = 0x2;
constexpr unsigned MOD_ALT = 0x4;
constexpr unsigned MOD_CAPS = 0x8;
constexpr unsigned MOD_SCROLL = 0x10;
constexpr unsigned MOD_NUM = 0x20;

enum class OsEventType {
  None,
  Quit,          // the application is asked to end (window destroyed, SIGINT, ...)
  CloseRequest,  // the window's close box or the window manager's close (WM_DELETE_WINDOW)
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  Exposed,  // the window needs repainting
  Resized,  // the window's client area changed size (width, height)
  KeyDown,
  KeyUp,
  MouseMove,
  ButtonDown,
  ButtonUp,
  Wheel,
  TextInput,  // text typed (after the keyboard layout and input method)
};

struct OsEvent {
  OsEventType type = OsEventType::None;
  int vk = 0;                 // key events: Windows virtual-key number (0 when the key has none)
  int character = 0;          // key events: character the key produces with the modifiers (0 when none)
  unsigned mods = 0;          // MOD_* bits at the time of the event
  bool repeat = false;        // key auto-repeat, or a mouse double click
  float x = 0, y = 0;         // mouse events: window (client) coordinates
  int button = 0;             // 1 left, 2 right, 4 middle
  int wheel = 0;              // signed notches, positive away from the user
  int width = 0, height = 0;  // resize: the new client size
  char text[32] = {};         // text input: UTF-8, zero-terminated
};

// Takes the next window-system event; false when none is waiting. Events
// without meaning for the platform are skipped.
bool PollEvent(OsEvent& ev);

// The modifier and lock bits as the keyboard reports them now.
unsigned CurrentModifiers();

// Whether a key (virtual-key number) or mouse button (1, 2, 4) is held now.
// Follows every key and button event that went through PollEvent or was
// recorded with NoteKeyEvent (injected input).
bool IsKeyHeld(int vk);
void NoteKeyEvent(int vk, bool down);
void ResetHeldKeys();

// Current mouse position in window coordinates.
void GetMouseInWindow(float& x, float& y);

// --- pure mapping functions (tested on their own) ---

// The Windows virtual-key number of an SDL key (SDL keycode and scancode values).
// Numpad digits give the navigation keys when Num Lock is off, as on Windows.
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode, bool numLock);

// The character a key produces with the given modifier bits (US layout for
// shifted digits and punctuation; Ctrl+letter gives the control codes 1 to 26;
// Enter 13, Backspace 8, Tab 9, Escape 27, Space 32, numpad digits and operators).
// layoutChar, when not 0, is the key's own unshifted character in the current
// layout (a Latin-1 letter that has no virtual-key number of its own).
int CharacterForKey(int vk, unsigned mods, int layoutChar = 0);

// The MOD_* bits of an SDL modifier state.
unsigned ModifiersFromSdl(unsigned sdlMod);

}  // namespace lux::os
