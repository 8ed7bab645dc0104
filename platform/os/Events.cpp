/*
 * Turns SDL's window-system events into OsEvent values. PollEvent drains SDL's queue through
 * Translate, which keeps only events with a meaning here and fills one OsEvent for each. Key
 * events go through ModifiersFromSdl for the MOD_* bits, VirtualKeyFromSdl for the virtual key
 * (keycode first, scancode as fallback) and CharacterForKey for the produced character. Kept key
 * and button events update the held table that IsKeyHeld reads; NoteKeyEvent updates the same
 * table for injected input. Functions that ask SDL give zeros while its video subsystem is not
 * started.
 */
#include "platform/os/Events.h"

#include <cstring>

#include <SDL.h>

#include <atomic>
#include <cctype>

namespace lux::os {

namespace {

// Held keys and buttons, indexed by virtual-key number.
std::atomic<bool> gHeld[256];

// Windows virtual-key numbers used below.
enum : int {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_CLEAR = 12,
  VK_RETURN = 13,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,
  VK_PAUSE = 19,
  VK_CAPITAL = 20,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_SNAPSHOT = 44,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_LWIN = 91,
  VK_RWIN = 92,
  VK_APPS = 93,
  VK_NUMPAD0 = 96,
  VK_MULTIPLY = 106,
  VK_ADD = 107,
  VK_SUBTRACT = 109,
  VK_DECIMAL = 110,
  VK_DIVIDE = 111,
  VK_F1 = 112,
  VK_NUMLOCK = 144,
  VK_SCROLL = 145,
  VK_OEM_1 = 186,
  VK_OEM_PLUS = 187,
  VK_OEM_COMMA = 188,
  VK_OEM_MINUS = 189,
  VK_OEM_PERIOD = 190,
  VK_OEM_2 = 191,
  VK_OEM_3 = 192,
  VK_OEM_4 = 219,
  VK_OEM_5 = 220,
  VK_OEM_6 = 221,
  VK_OEM_7 = 222,
  VK_OEM_102 = 226,
};

// ASCII punctuation keycode to its OEM virtual key. 0 for anything else lets the caller's `if (int
// p = ...)` fall through to the next test.
int PunctuationVk(int c) {
  switch (c) {
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    default: return 0;
  }
}

// The punctuation keys by position (US layout), for layouts whose keycodes are
// not ASCII punctuation.
int PunctuationVkByScancode(int sc) {
  switch (sc) {
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: return 0;
  }
}

}  // namespace

// The tests run in order and the first match wins: letters, digits, function keys, punctuation and
// named keys by keycode, then the numpad, then scancode positions. A keycode result therefore
// beats a scancode one. Lower-case letters become the upper-case key number, e.g. 'q' (113) gives
// 'Q' (81).
int VirtualKeyFromSdl(int key, int sc, bool numLock) {
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  if (key >= '0' && key <= '9') return key;
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  // F13 to F24 continue after F12, e.g. F13 gives 112 + 12 + 0 = 124.
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
  if (int p = PunctuationVk(key)) return p;
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_CLEAR: return VK_CLEAR;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION:
    case SDLK_MENU: return VK_APPS;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: break;
  }
  // Numpad digits and the decimal point: with Num Lock off they are the
  // navigation keys printed on them.
  static const int kNavigation[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                      VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
  // Assumes KP_1 to KP_9 are consecutive. KP_5 gives 96 + 5 = 101 with Num Lock on, and
  // kNavigation[5] = VK_CLEAR with it off.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    int digit = key - SDLK_KP_1 + 1;
    return numLock ? VK_NUMPAD0 + digit : kNavigation[digit];
  }
  // KP_0 is handled apart from the 1 to 9 range; kNavigation[0] is Insert.
  if (key == SDLK_KP_0) return numLock ? VK_NUMPAD0 : kNavigation[0];
  if (key == SDLK_KP_PERIOD || key == SDLK_KP_COMMA) return numLock ? VK_DECIMAL : VK_DELETE;
  // Reached only when no keycode test matched, i.e. a layout whose key does not type the ASCII
  // punctuation.
  if (int p = PunctuationVkByScancode(sc)) return p;
  // Letters and digits of other layouts by position.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  // 0: no virtual key. Translate drops the event when the character is 0 as well.
  return 0;
}

int CharacterForKey(int vk, unsigned mods, int layoutChar) {
  const bool shift = (mods & MOD_SHIFT) != 0;
  const bool ctrl = (mods & MOD_CTRL) != 0;
  const bool caps = (mods & MOD_CAPS) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives its control code, 'A' 1 through 'Z' 26, whatever Shift and Caps
    // Lock say.
    if (ctrl) return vk - 'A' + 1;
    // Upper case when exactly one of Shift and Caps Lock is on; with both on, 'Q' gives 'q'.
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  if (ctrl) {
    // Control codes of the keys that have one.
    switch (vk) {
      // Any key with Ctrl that is not a letter and not listed here gives 0, digits included. '[',
      // '\' and ']' give 27, 28 and 29.
      case VK_BACK: return 127;
      case VK_RETURN: return 10;
      case VK_ESCAPE: return 27;
      case VK_SPACE: return 32;
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      default: return 0;
    }
  }
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit: Shift with '2' gives kShifted[2], '@'.
    static const char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[vk - '0'] : vk;
  }
  // Numpad digits give their digit whatever the modifiers.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: break;
  }
  // A Latin-1 character of the layout (e.g. a key that types a letter with a
  // diacritic): upper case with Shift xor Caps Lock.
  if (layoutChar >= 0xC0 && layoutChar <= 0xFF && layoutChar != 0xD7 && layoutChar != 0xF7) {
    const bool upper = shift != caps;
    // Lower-case letters 0xE0 to 0xFE become upper case by subtracting 0x20, e.g. 0xE9 gives 0xC9.
    // 0xFF is returned unchanged.
    if (upper && layoutChar >= 0xE0 && layoutChar != 0xFF) return layoutChar - 0x20;
    return layoutChar;
  }
  // The layout's symbols in 0xA0 to 0xBF are returned whatever the modifiers.
  if (layoutChar >= 0xA0 && layoutChar <= 0xBF) return layoutChar;
  return 0;
}

// Each SDL group mask covers both the left and right key, so either side sets the one bit.
unsigned ModifiersFromSdl(unsigned m) {
  unsigned r = 0;
  if (m & KMOD_SHIFT) r |= MOD_SHIFT;
  if (m & KMOD_CTRL) r |= MOD_CTRL;
  if (m & KMOD_ALT) r |= MOD_ALT;
  if (m & KMOD_CAPS) r |= MOD_CAPS;
  if (m & KMOD_SCROLL) r |= MOD_SCROLL;
  if (m & KMOD_NUM) r |= MOD_NUM;
  return r;
}

// 0 before video is started, so tests and early callers get no modifiers instead of an SDL call.
unsigned CurrentModifiers() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  return ModifiersFromSdl(SDL_GetModState());
}

// Numbers outside 0 to 255 read as not held.
bool IsKeyHeld(int vk) { return vk >= 0 && vk < 256 && gHeld[vk].load(std::memory_order_relaxed); }

void NoteKeyEvent(int vk, bool down) {
  // Relaxed order: each flag stands alone and orders no other data. vk 0 (no virtual key) is never
  // recorded.
  if (vk > 0 && vk < 256) gHeld[vk].store(down, std::memory_order_relaxed);
}

// Clears all 256 flags, buttons included.
void ResetHeldKeys() {
  for (auto& h : gHeld) h.store(false, std::memory_order_relaxed);
}

// Gives (0, 0) when video is not started.
void GetMouseInWindow(float& x, float& y) {
  int ix = 0, iy = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetMouseState(&ix, &iy);
  x = static_cast<float>(ix);
  y = static_cast<float>(iy);
}

namespace {

// These button numbers share the held table with key numbers at indexes 1, 2 and 4; no key mapping
// here returns those values. Other buttons give 0 and are dropped.
int ButtonFromSdl(int b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

bool Translate(const SDL_Event& e, OsEvent& ev) {
  // Cleared first so no field of an earlier event stays. PollEvent clears it again on each try, so
  // a dropped event leaves nothing behind.
  ev = OsEvent{};
  switch (e.type) {
    case SDL_QUIT: ev.type = OsEventType::Quit; return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: ev.type = OsEventType::CloseRequest; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: ev.type = OsEventType::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: ev.type = OsEventType::FocusLost; return true;
        case SDL_WINDOWEVENT_MINIMIZED: ev.type = OsEventType::Minimized; return true;
        case SDL_WINDOWEVENT_RESTORED: ev.type = OsEventType::Restored; return true;
        case SDL_WINDOWEVENT_EXPOSED: ev.type = OsEventType::Exposed; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          ev.type = OsEventType::Resized;
          ev.width = e.window.data1;
          ev.height = e.window.data2;
          return true;
        // Other window events have no OsEventType and are skipped.
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& k = e.key.keysym;
      ev.mods = ModifiersFromSdl(k.mod);
      ev.vk = VirtualKeyFromSdl(k.sym, k.scancode, (ev.mods & MOD_NUM) != 0);
      // The keycode counts as a layout character only in 0xA0 to 0xFF; otherwise CharacterForKey
      // gets 0.
      int layoutChar = (k.sym >= 0xA0 && k.sym <= 0xFF) ? k.sym : 0;
      ev.character = CharacterForKey(ev.vk, ev.mods, layoutChar);
      ev.repeat = e.key.repeat != 0;
      ev.type = e.type == SDL_KEYDOWN ? OsEventType::KeyDown : OsEventType::KeyUp;
      // Dropped before NoteKeyEvent, so such keys never show as held.
      if (ev.vk == 0 && ev.character == 0) return false;
      NoteKeyEvent(ev.vk, e.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_MOUSEMOTION:
      // Mouse events SDL synthesizes from touch are skipped.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      ev.type = OsEventType::MouseMove;
      ev.x = static_cast<float>(e.motion.x);
      ev.y = static_cast<float>(e.motion.y);
      ev.mods = CurrentModifiers();
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      ev.button = ButtonFromSdl(e.button.button);
      if (!ev.button) return false;
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? OsEventType::ButtonDown : OsEventType::ButtonUp;
      // Even click counts mark a double click: 2 and 4 set repeat, 3 does not. Release events
      // never do.
      ev.repeat = e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks >= 2 && (e.button.clicks % 2) == 0;
      ev.x = static_cast<float>(e.button.x);
      ev.y = static_cast<float>(e.button.y);
      ev.mods = CurrentModifiers();
      NoteKeyEvent(ev.button, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.y;
      // Negated for flipped scrolling, so positive stays away from the user.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // A purely horizontal scroll has y 0 and is skipped.
      if (notches == 0) return false;
      ev.type = OsEventType::Wheel;
      ev.wheel = notches;
      // The wheel event takes the pointer position by a separate query, not from the event.
      GetMouseInWindow(ev.x, ev.y);
      ev.mods = CurrentModifiers();
      return true;
    }
    case SDL_TEXTINPUT:
      ev.type = OsEventType::TextInput;
      // Copies the first 31 bytes and then terminates the copy.
      std::memcpy(ev.text, e.text.text, sizeof ev.text - 1);
      ev.text[sizeof ev.text - 1] = '\0';
      // Empty text is not passed on.
      return ev.text[0] != '\0';
    default: return false;
  }
}

}  // namespace

// Loops past events Translate rejects, returning the first kept one, or false once the queue is
// empty. Returns false at once when video is not started.
bool PollEvent(OsEvent& ev) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (Translate(e, ev)) return true;
  }
  return false;
}

}  // namespace lux::os
