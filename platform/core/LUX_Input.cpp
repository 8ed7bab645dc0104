// Input: window-system events into the frame's input events, key flags,
// mouse position and the mapping between window and game coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "platform/os/Events.h"
#include "platform/os/Window.h"

namespace {

const char* const* KeyLabels() {
  static const char* labels[256];
  static bool filled = false;
  if (filled) return labels;
  for (auto& l : labels) l = "?";
  labels[1] = "Left Mouse Button";
  labels[2] = "Right Mouse Button";
  labels[4] = "Middle Mouse Button";
  labels[8] = "Backspace";
  labels[9] = "Tab";
  labels[13] = "Enter";
  labels[16] = "Shift";
  labels[17] = "Ctrl";
  labels[18] = "Alt";
  labels[19] = "Pause";
  labels[20] = "Caps Lock";
  labels[27] = "Escape";
  labels[32] = "Space";
  labels[33] = "Page Up";
  labels[34] = "Page Down";
  labels[35] = "End";
  labels[36] = "Home";
  labels[37] = "Left Arrow";
  labels[38] = "Up Arrow";
  labels[39] = "Right Arrow";
  labels[40] = "Down Arrow";
  labels[45] = "Insert";
  labels[46] = "Delete";
  static const char* digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int i = 0; i < 10; ++i) labels[48 + i] = digits[i];
  static const char* letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  for (int i = 0; i < 26; ++i) labels[65 + i] = letters[i];
  labels[91] = "Left Win";
  labels[92] = "Right Win";
  labels[93] = "Application";
  static const char* numpad[10] = {"NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 4",
                                   "NumPad 5", "NumPad 6", "NumPad 7", "NumPad 8", "NumPad 9"};
  for (int i = 0; i < 10; ++i) labels[96 + i] = numpad[i];
  labels[106] = "Multiply";
  labels[107] = "Add";
  labels[109] = "Subtract";
  labels[110] = "Decimal";
  labels[111] = "Divide";
  static const char* fkeys[12] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  for (int i = 0; i < 12; ++i) labels[112 + i] = fkeys[i];
  labels[144] = "Num Lock";
  labels[145] = "Scroll Lock";
  labels[186] = "Semicolon";
  labels[187] = "Equals";
  labels[188] = "Comma";
  labels[189] = "Minus";
  labels[190] = "Period";
  labels[191] = "Slash";
  labels[192] = "Grave";
  labels[219] = "Left bracket";
  labels[220] = "Backslash";
  labels[221] = "Right bracket";
  labels[222] = "Apostrophe";
  filled = true;
  return labels;
}

const char* const* gKeyLabels = KeyLabels();

constexpr int kVkF4 = 115;
constexpr size_t kMaxTypedText = 256;
constexpr int kVkLWin = 91;
constexpr int kVkRWin = 92;

}  // namespace

// ---------------------------------------------------------------------------
// Window-system events

void LUX_Impl::_HandleOsEvent(const lux::os::OsEvent& ev) {
  using lux::os::OsEventType;
  switch (ev.type) {
    case OsEventType::Quit:
    case OsEventType::CloseRequest: _RequestExit(); return;
    case OsEventType::FocusGained:
    case OsEventType::Restored:
    case OsEventType::FocusLost:
    case OsEventType::Minimized: {
      // A child window is not activated on its own: its host's window is, and
      // the host decides when to call for frames.
      if (mParentWindow) return;
      bool active = ev.type == OsEventType::FocusGained ||
                    (ev.type == OsEventType::Restored && mWindow && mWindow->HasInputFocus());
      if (ev.type == OsEventType::Restored && !active) return;
      if (mWindow && active != mActive) {
        mActive = active;
        if (active) {
          if (mOnFocusGain) mOnFocusGain();
        } else if (mOnFocusLost) {
          mOnFocusLost();
        }
        mWindow->ShowCursor(!(mHideCursor && mActive));
      }
      mPendingToggleTime = -1;
      return;
    }
    case OsEventType::Resized:
      // A child window's size is its parent program's to choose: the logical
      // screen becomes the new client size (drawn unscaled from the top-left).
      if (mParentWindow && _GfxHasDevice() && ev.width > 0 && ev.height > 0 && !mWindow->IsMinimized() &&
          (ev.width != mScreenWidth || ev.height != mScreenHeight)) {
        mScreenWidth = ev.width;
        mScreenHeight = ev.height;
        _GfxPresentPending();
        _GfxRestore();
      }
      return;
    case OsEventType::Exposed:
      if (mWindowed && mOnRender && _GfxHasDevice() && !_GfxIsBatchOpen()) mOnRender();
      return;
    case OsEventType::KeyDown:
      if (ev.vk == kVkF4 && (ev.mods & lux::os::MOD_ALT)) {
        // Alt+F4 closes the window unless the game says no.
        _RequestExit();
        return;
      }
      // The Windows keys alone give no key-down event (their release does).
      if ((ev.vk == kVkLWin || ev.vk == kVkRWin) && !(ev.mods & lux::os::MOD_ALT)) return;
      _QueueInputEvent(INPUT_KEYDOWN, ev.vk, static_cast<int>(ev.mods) | (ev.repeat ? INPUT_REPEAT : 0), ev.character,
                       0, -1, -1);
      return;
    case OsEventType::KeyUp:
      _QueueInputEvent(INPUT_KEYUP, ev.vk, static_cast<int>(ev.mods), ev.character, 0, -1, -1);
      return;
    case OsEventType::MouseMove:
      _QueueInputEvent(INPUT_MOUSEMOVE, 0, static_cast<int>(ev.mods), 0, 0, ev.x, ev.y);
      return;
    case OsEventType::ButtonDown:
      // A click gives the window the keyboard. The window manager does that
      // for a window of its own; a child window inside another program's
      // window asks for it itself.
      if (mParentWindow && mWindow && !mWindow->HasInputFocus()) mWindow->TakeInputFocus();
      _QueueInputEvent(INPUT_MBUTTONDOWN, ev.button, static_cast<int>(ev.mods) | (ev.repeat ? INPUT_REPEAT : 0), 0, 0,
                       ev.x, ev.y);
      return;
    case OsEventType::ButtonUp:
      _QueueInputEvent(INPUT_MBUTTONUP, ev.button, static_cast<int>(ev.mods), 0, 0, ev.x, ev.y);
      return;
    case OsEventType::Wheel:
      _QueueInputEvent(INPUT_MOUSEWHEEL, 0, static_cast<int>(ev.mods), 0, ev.wheel, ev.x, ev.y);
      return;
    case OsEventType::TextInput:
      // A frame holds what one person can type; more is dropped.
      if (mTypedText.size() < kMaxTypedText) mTypedText += ev.text;
      return;
    case OsEventType::None: return;
  }
}

void LUX_Impl::_RequestExit() {
  // The game is asked every time; false keeps the window. A game that ends by
  // its own exit flag says false: the next frame must run to see the flag, also
  // while the window has no focus and its frames would otherwise wait for it.
  if (mOnExit && !mOnExit()) {
    mExitPending = true;
    return;
  }
  mActive = false;
  mQuitRequested = true;
}

void LUX_Impl::_QueueInputEvent(int type, int key, int flags, int character, int wheel, float x, float y) {
  InputEvent e{};
  e.type = type;
  // Only the modifier, lock and repeat bits travel with an event.
  e.flags =
      flags & (INPUT_SHIFT | INPUT_CTRL | INPUT_ALT | INPUT_CAPSLOCK | INPUT_SCROLLLOCK | INPUT_NUMLOCK | INPUT_REPEAT);
  const bool keyEvent = type == INPUT_KEYDOWN || type == INPUT_KEYUP;
  const bool validKey = key >= 0 && key < 256;
  if (keyEvent) {
    if (validKey) {
      if (type == INPUT_KEYDOWN && !(e.flags & INPUT_REPEAT)) mKeyFlags[key] |= 0x1;
      if (type == INPUT_KEYUP) mKeyFlags[key] |= 0x2;
      // A new press (or the release) of a key the console took: the key is
      // the game's again, unless the console takes this frame's keyboard too.
      if ((type == INPUT_KEYDOWN && !(e.flags & INPUT_REPEAT)) || type == INPUT_KEYUP) mKeyTaken[key] = false;
    }
    e.character = character;
    e.key = key;
  } else if (type == INPUT_MOUSEWHEEL) {
    e.wheel = wheel;
  } else {
    e.key = key;
  }

  float mx = mMouseX, my = mMouseY;
  if (keyEvent) {
    // Key events carry the stored mouse position.
    e.x = mx;
    e.y = my;
  } else {
    Input_WindowToGame(&x, &y);
    // Confine to the content area (inside the screen outside the desktop-scaled mode).
    const luxScreenGeometry g = _Geometry();
    const float ax = std::trunc(static_cast<float>(g.marginX) / g.scale);
    const float ay = std::trunc(static_cast<float>(g.marginY) / g.scale);
    const float W = static_cast<float>(mScreenWidth), H = static_cast<float>(mScreenHeight);
    float cx = x > ax ? x : ax;
    float cy = y > ay ? y : ay;
    if (cx >= W - ax) cx = W - ax - 1;
    if (cy >= H - ay) cy = H - ay - 1;
    e.x = cx;
    e.y = cy;
    if (type == INPUT_MBUTTONDOWN && validKey) {
      mKeyFlags[key] |= 0x1;
      if (mWindow) mWindow->CaptureMouse(true);
      mCaptured = true;
    } else if (type == INPUT_MBUTTONUP && validKey) {
      mKeyFlags[key] |= 0x2;
      if (mWindow) mWindow->CaptureMouse(false);
      if (mWindow && mWindow->HasInputFocus()) {
        // A button released outside the content area: the pointer goes back
        // to the (confined) stored position, which the event reports.
        if (cx != x || cy != y) Input_MoveCursorTo(mx, my);
        e.x = mx;
        e.y = my;
      }
      mCaptured = false;
    }
  }

  mEvents.push_back(e);

  if (type == INPUT_KEYDOWN || type == INPUT_MBUTTONDOWN) {
    mLastKey = e.key;
    mLastChar = e.character;
  } else if (type == INPUT_MOUSEMOVE) {
    mx = e.x;
    my = e.y;
  } else if (type == INPUT_MOUSEWHEEL) {
    mWheel += e.wheel;
  }
  Input_StoreMousePos(mx, my);
}

void LUX_Impl::_ClearFrameInput() {
  std::memset(mKeyFlags, 0, sizeof mKeyFlags);
  mEvents.clear();  // keeps its capacity: no allocation in later frames
  mEventHead = 0;
  mLastKey = 0;
  mLastChar = 0;
  mWheel = 0;
  mTypedText.clear();
}

// ---------------------------------------------------------------------------
// Queries

bool LUX_Impl::Input_PopEvent(InputEvent* event) {
  if (mEventHead >= mEvents.size()) return false;
  if (event) *event = mEvents[mEventHead];
  ++mEventHead;
  return true;
}

void LUX_Impl::Input_TakeKeyboard() {
  const auto mouseButton = [](int key) { return key == 1 || key == 2 || key == 4; };
  for (int key = 0; key < 256; ++key) {
    if (mouseButton(key)) continue;
    // A key held now, or pressed in this frame, is the taker's until it is
    // let go: Input_GetKeyState does not report it held to the game (a key
    // typed into the console and still held when it closes included).
    if ((mKeyFlags[key] & 0x1) || lux::os::IsKeyHeld(key)) mKeyTaken[key] = true;
    mKeyFlags[key] = 0;
  }
  // The last key of the frame is now the last mouse button pressed, if any,
  // and a mouse button gives no character.
  mLastKey = 0;
  for (const InputEvent& e : mEvents)
    if (e.type == INPUT_MBUTTONDOWN) mLastKey = e.key;
  mLastChar = 0;
  mTypedText.clear();
}

void LUX_Impl::GetMousePos(float* x, float* y) {
  if (x) *x = mMouseX;
  if (y) *y = mMouseY;
}

void LUX_Impl::Input_StoreMousePos(float x, float y) {
  mMouseX = x;
  mMouseY = y;
}

void LUX_Impl::Input_MoveCursorTo(float x, float y) {
  Input_GameToWindow(&x, &y);
  // Whole window pixels: a position that is no number goes nowhere, one far
  // outside stops at the int range (a conversion beyond it is undefined).
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const auto pixel = [](float v) { return static_cast<int>(std::clamp(v, -1e9f, 1e9f)); };
  if (mWindow) mWindow->WarpMouse(pixel(x), pixel(y));
}

int LUX_Impl::Input_GetWheelDelta() { return mWheel; }
bool LUX_Impl::Input_IsMouseInWindow() { return mMouseOver; }

bool LUX_Impl::Input_KeyDown(int key) { return key >= 0 && key < 256 && (mKeyFlags[key] & 0x1) != 0; }
bool LUX_Impl::Input_KeyReleased(int key) { return key >= 0 && key < 256 && (mKeyFlags[key] & 0x2) != 0; }
bool LUX_Impl::Input_GetKeyState(int key) {
  return lux::os::IsKeyHeld(key) && !(key >= 0 && key < 256 && mKeyTaken[key]);
}
bool LUX_Impl::Input_GetSystemKeyState(int key) { return lux::os::IsKeyHeld(key); }

const char* LUX_Impl::Input_GetKeyLabel(int key) {
  if (key < 0 || key > 255) return "?";
  return gKeyLabels[key];
}

int LUX_Impl::Input_GetKey() { return mLastKey; }
int LUX_Impl::Input_GetCharacter() { return mLastChar; }
const char* LUX_Impl::Input_GetText() { return mTypedText.c_str(); }

void LUX_Impl::Input_SetCursorHandle(luxCursorHandle cursor) {
  mCursor = cursor;
  if (mWindow) mWindow->SetCursor(cursor);
}

void LUX_Impl::Input_WindowToGame(float* x, float* y) {
  const luxScreenGeometry g = _Geometry();
  if (x) *x = (*x - static_cast<float>(g.offX)) / g.scale;
  if (y) *y = (*y - static_cast<float>(g.offY)) / g.scale;
}

void LUX_Impl::Input_GameToWindow(float* x, float* y) {
  const luxScreenGeometry g = _Geometry();
  if (x) *x = static_cast<float>(g.offX) + *x * g.scale;
  if (y) *y = *y * g.scale + static_cast<float>(g.offY);
}

// ---------------------------------------------------------------------------
// Injection (deterministic runner): the same handling as window-system events.

namespace luxInject {

static void Feed(const lux::os::OsEvent& ev) {
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->_HandleOsEvent(ev);
}

void Key(int virtualKey, bool down, unsigned modifiers, bool repeat) {
  lux::os::OsEvent ev;
  ev.type = down ? lux::os::OsEventType::KeyDown : lux::os::OsEventType::KeyUp;
  ev.vk = virtualKey;
  ev.mods = modifiers;
  ev.repeat = down && repeat;
  ev.character = lux::os::CharacterForKey(virtualKey, modifiers);
  lux::os::NoteKeyEvent(virtualKey, down);
  Feed(ev);
  // A key that types a character also gives text input, as the window system does.
  const int c = ev.character;
  if (down && c >= 32 && c != 127 && c < 0x100 && !(modifiers & (lux::os::MOD_CTRL | lux::os::MOD_ALT))) {
    char utf8[3] = {};
    if (c < 0x80) {
      utf8[0] = static_cast<char>(c);
    } else {
      utf8[0] = static_cast<char>(0xC0 | (c >> 6));
      utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
    }
    Text(utf8);
  }
}

// The bytes of the UTF-8 character that begins with the byte `lead`.
static size_t Utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

void Text(const std::string& utf8) {
  lux::os::OsEvent ev;
  ev.type = lux::os::OsEventType::TextInput;
  // Whole code points per event, as the window system sends them.
  size_t i = 0;
  while (i < utf8.size()) {
    size_t n = 0;
    while (i + n < utf8.size() && n < sizeof ev.text - 4) {
      n += Utf8Length(static_cast<unsigned char>(utf8[i + n]));
    }
    if (i + n > utf8.size()) n = utf8.size() - i;
    std::memset(ev.text, 0, sizeof ev.text);
    std::memcpy(ev.text, utf8.data() + i, n);
    Feed(ev);
    i += n;
  }
}

void KeyPress(int virtualKey, unsigned modifiers) {
  Key(virtualKey, true, modifiers, false);
  Key(virtualKey, false, modifiers, false);
}

// The key of the US layout (and whether it needs Shift) that types each
// printable ASCII character; the main keys before the keypad's.
static bool KeyForCharacter(unsigned char c, int& vk, unsigned& modifiers) {
  struct Table {
    int vk[128] = {};
    unsigned mods[128] = {};
    Table() {
      for (const bool keypad : {false, true})
        for (int key = 1; key < 256; ++key) {
          if ((key >= 0x60 && key <= 0x6F) != keypad) continue;
          for (const unsigned m : {0u, lux::os::MOD_SHIFT}) {
            const int ch = lux::os::CharacterForKey(key, m);
            if (ch >= 32 && ch < 127 && vk[ch] == 0) {
              vk[ch] = key;
              mods[ch] = m;
            }
          }
        }
    }
  };
  static const Table table;
  if (c < 32 || c >= 127 || table.vk[c] == 0) return false;
  vk = table.vk[c];
  modifiers = table.mods[c];
  return true;
}

void Type(const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    int vk = 0;
    unsigned modifiers = 0;
    if (b < 0x80 && KeyForCharacter(b, vk, modifiers)) {
      KeyPress(vk, modifiers);  // its text input comes with it
      ++i;
      continue;
    }
    // A character no key types: its whole code point as text input.
    const size_t len = std::min(Utf8Length(b), utf8.size() - i);
    Text(utf8.substr(i, len));
    i += len;
  }
}

static void ToWindow(float& x, float& y) {
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->Input_GameToWindow(&x, &y);
}

void MouseMove(float x, float y) {
  lux::os::OsEvent ev;
  ev.type = lux::os::OsEventType::MouseMove;
  ToWindow(x, y);
  ev.x = x;
  ev.y = y;
  Feed(ev);
}

void MouseButton(int button, bool down, float x, float y, bool doubleClick) {
  // The pointer first moves there, as a real mouse would.
  float mx = -1, my = -1;
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->GetMousePos(&mx, &my);
  if (mx != x || my != y) MouseMove(x, y);
  lux::os::OsEvent ev;
  ev.type = down ? lux::os::OsEventType::ButtonDown : lux::os::OsEventType::ButtonUp;
  ev.button = button;
  ev.repeat = down && doubleClick;
  ToWindow(x, y);
  ev.x = x;
  ev.y = y;
  lux::os::NoteKeyEvent(button, down);
  Feed(ev);
}

void Click(int button, float x, float y) {
  MouseButton(button, true, x, y, false);
  MouseButton(button, false, x, y, false);
}

void Wheel(int notches) {
  lux::os::OsEvent ev;
  ev.type = lux::os::OsEventType::Wheel;
  ev.wheel = notches;
  if (LUX_Impl* lux = LUX_Impl::Instance()) {
    float x = 0, y = 0;
    lux->GetMousePos(&x, &y);
    lux->Input_GameToWindow(&x, &y);
    ev.x = x;
    ev.y = y;
  }
  Feed(ev);
}

void CloseRequest() {
  lux::os::OsEvent ev;
  ev.type = lux::os::OsEventType::CloseRequest;
  Feed(ev);
}

void Focus(bool gained) {
  lux::os::OsEvent ev;
  ev.type = gained ? lux::os::OsEventType::FocusGained : lux::os::OsEventType::FocusLost;
  Feed(ev);
}

}  // namespace luxInject
