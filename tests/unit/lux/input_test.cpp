// Input: key mapping, characters, per-frame key flags, the event queue, wheel
// and the mouse mapping between window and game coordinates.
#include <gtest/gtest.h>

#include <cstring>

#include <SDL.h>

#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "platform/os/Events.h"

using lux::os::MOD_ALT;
using lux::os::MOD_CAPS;
using lux::os::MOD_CTRL;
using lux::os::MOD_NUM;
using lux::os::MOD_SHIFT;

// Letters are chosen by the keycode the layout reports, so the AZERTY 'a' on the Q position still
// gives 65. Other keys are chosen by position, so 0xFC on the left-bracket position gives 219.
// Left and right modifiers give one number each: both shifts give 16. Keypad Enter gives the same
// 13 as Return. Keypad keys depend on numLock. For example, KP_5 gives 101 with it on and 12 with
// it off, and KP_PERIOD gives 110 with it on and 46 (the Delete number) with it off.
TEST(KeyMap, SdlKeysGiveWindowsVirtualKeys) {
  // key is the SDL keycode, scancode is the physical position, numLock is the lock state at the
  // time, and vk is the number expected back.
  struct {
    int key, scancode;
    bool numLock;
    int vk;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, false, 65},
      {SDLK_z, SDL_SCANCODE_Z, false, 90},
      {SDLK_0, SDL_SCANCODE_0, false, 48},
      {SDLK_9, SDL_SCANCODE_9, false, 57},
      {SDLK_F1, SDL_SCANCODE_F1, false, 112},
      {SDLK_F12, SDL_SCANCODE_F12, false, 123},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, false, 13},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, 13},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 27},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, 8},
      {SDLK_TAB, SDL_SCANCODE_TAB, false, 9},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, false, 32},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 16},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, 16},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, 17},
      {SDLK_RALT, SDL_SCANCODE_RALT, false, 18},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, false, 37},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, false, 40},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, false, 33},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, false, 46},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, false, 91},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, false, 19},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, true, 96},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, true, 101},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, true, 105},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, false, 12},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, false, 36},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, false, 45},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 110},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, 46},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, true, 106},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, true, 107},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, true, 109},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, true, 111},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, 186},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, false, 187},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, false, 188},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, false, 189},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, false, 190},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, false, 191},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, false, 192},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, false, 219},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, false, 220},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, false, 221},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, false, 222},
      // A German layout: the key left of '+' types u-umlaut; it keeps the position's number.
      {0xFC, SDL_SCANCODE_LEFTBRACKET, false, 219},
      // An AZERTY layout: the key typing 'a' sits where QWERTY has 'q'; the letter decides.
      {SDLK_a, SDL_SCANCODE_Q, false, 65},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, false, 20},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, false, 144},
  };
  // The failure message prints the keycode and the numlock state, because several keycodes appear
  // twice and differ only in numLock.
  for (auto& c : cases)
    EXPECT_EQ(c.vk, lux::os::VirtualKeyFromSdl(c.key, c.scancode, c.numLock))
        << "keycode " << c.key << " numlock " << c.numLock;
}

// Shift and caps lock each flip a letter's case and cancel out together, so 'A' with both gives
// 'a'. Ctrl turns a letter into its control code, the letter minus 'A' plus 1: 'Z' gives 26, and
// Ctrl+Shift+C still gives 3. Ctrl with a digit gives 0. Keys that type nothing (F1, arrows,
// shift, delete, keypad 5 without num lock) give 0. A layout character replaces the result only
// when vk is 0, so vk 219 still gives '['. Shifted, 0xFC gives 0xDC, 0x20 below it.
TEST(KeyMap, CharactersOfKeys) {
  struct {
    int vk;
    // A bit set of MOD_* values.
    unsigned mods;
    // The character the keyboard layout reports for the key, or 0 when it reports none.
    int layoutChar;
    int ch;
  } cases[] = {
      {'A', 0, 0, 'a'},
      {'A', MOD_SHIFT, 0, 'A'},
      {'A', MOD_CAPS, 0, 'A'},
      {'A', MOD_SHIFT | MOD_CAPS, 0, 'a'},
      {'A', MOD_CTRL, 0, 1},
      {'Z', MOD_CTRL, 0, 26},
      {'C', MOD_CTRL | MOD_SHIFT, 0, 3},
      {'1', 0, 0, '1'},
      {'1', MOD_SHIFT, 0, '!'},
      {'0', MOD_SHIFT, 0, ')'},
      {'1', MOD_CTRL, 0, 0},
      {13, 0, 0, 13},
      {8, 0, 0, 8},
      {9, 0, 0, 9},
      {27, 0, 0, 27},
      {32, 0, 0, ' '},
      {32, MOD_SHIFT, 0, ' '},
      {96, MOD_NUM, 0, '0'},
      {105, MOD_NUM, 0, '9'},
      {106, 0, 0, '*'},
      {107, 0, 0, '+'},
      {109, 0, 0, '-'},
      {110, 0, 0, '.'},
      {111, 0, 0, '/'},
      {186, 0, 0, ';'},
      {186, MOD_SHIFT, 0, ':'},
      {187, MOD_SHIFT, 0, '+'},
      {188, 0, 0, ','},
      {189, MOD_SHIFT, 0, '_'},
      {190, 0, 0, '.'},
      {191, MOD_SHIFT, 0, '?'},
      {192, 0, 0, '`'},
      {219, 0, 0, '['},
      {220, MOD_SHIFT, 0, '|'},
      {221, 0, 0, ']'},
      {222, MOD_SHIFT, 0, '"'},
      {112, 0, 0, 0},
      {37, 0, 0, 0},
      {16, MOD_SHIFT, 0, 0},
      {46, 0, 0, 0},
      {12, 0, 0, 0},
      {219, 0, 0xFC, '['},
      {0, 0, 0xFC, 0xFC},
      {0, MOD_SHIFT, 0xFC, 0xDC},
  };
  for (auto& c : cases)
    EXPECT_EQ(c.ch, lux::os::CharacterForKey(c.vk, c.mods, c.layoutChar)) << "vk " << c.vk << " mods " << c.mods;
}

// Left and right SDL modifier bits fold into a single MOD bit each, lock keys map to CAPS, NUM and
// SCROLL, and no modifiers give 0.
TEST(KeyMap, ModifierBitsFromSdl) {
  EXPECT_EQ(MOD_SHIFT, lux::os::ModifiersFromSdl(KMOD_RSHIFT));
  EXPECT_EQ(MOD_CTRL | MOD_ALT, lux::os::ModifiersFromSdl(KMOD_LCTRL | KMOD_RALT));
  EXPECT_EQ(MOD_CAPS | MOD_NUM | lux::os::MOD_SCROLL, lux::os::ModifiersFromSdl(KMOD_CAPS | KMOD_NUM | KMOD_SCROLL));
  EXPECT_EQ(0u, lux::os::ModifiersFromSdl(KMOD_NONE));
}

namespace {

// Each test gets a fresh interface with a 1024 x 768 screen. The clamping cases below depend on
// that size, so mouse positions end at 1023 and 767.
struct Input : ::testing::Test {
  LUX_Impl* lux = nullptr;
  void SetUp() override {
    lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
    lux->System_SetValue(ScreenWidth, 1024);
    lux->System_SetValue(ScreenHeight, 768);
  }
  // Releases the reference that CreateLuxInterface handed out in SetUp.
  void TearDown() override { lux->ReleaseRef(); }
  // Pops queued events in order until Input_PopEvent returns false, which leaves the queue empty.
  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> out;
    InputEvent e;
    while (lux->Input_PopEvent(&e)) out.push_back(e);
    return out;
  }
};

}  // namespace

// A press and a release inside one frame leave both the down flag and the released flag set until
// the frame is cleared. The queue holds the down event before the up event. With shift held the
// character is the uppercase 'A', and the event flags carry INPUT_SHIFT.
TEST_F(Input, PressAndReleaseBetweenFramesShowBothFlags) {
  lux->Input_StoreMousePos(100, 200);
  luxInject::KeyPress('A', MOD_SHIFT);
  EXPECT_TRUE(lux->Input_KeyDown('A'));
  EXPECT_TRUE(lux->Input_KeyReleased('A'));
  EXPECT_FALSE(lux->Input_KeyDown('B'));
  // Input_GetKey returns the key number of the last press, and Input_GetCharacter returns what
  // that press typed.
  EXPECT_EQ('A', lux->Input_GetKey());
  EXPECT_EQ('A', lux->Input_GetCharacter());
  auto ev = Drain();
  ASSERT_EQ(2u, ev.size());
  EXPECT_EQ(INPUT_KEYDOWN, ev[0].type);
  EXPECT_EQ(INPUT_KEYUP, ev[1].type);
  EXPECT_EQ('A', ev[0].key);
  EXPECT_EQ('A', ev[0].character);
  EXPECT_EQ('A', ev[1].character);
  EXPECT_EQ(INPUT_SHIFT, ev[0].flags);
  // Key events carry the stored mouse position.
  EXPECT_FLOAT_EQ(100, ev[0].x);
  EXPECT_FLOAT_EQ(200, ev[0].y);
  // Ends the frame: the per-key flags, the last key and the last character all go back to none.
  lux->_ClearFrameInput();
  EXPECT_FALSE(lux->Input_KeyDown('A'));
  EXPECT_FALSE(lux->Input_KeyReleased('A'));
  EXPECT_EQ(0, lux->Input_GetKey());
  EXPECT_EQ(0, lux->Input_GetCharacter());
  EXPECT_TRUE(Drain().empty());
}

// The fourth argument marks an auto-repeat. After the first press's frame is cleared, repeats set
// no new down flag. The key still reads as held, each repeat is queued with INPUT_REPEAT, and each
// repeat sets the character again, lowercase with no modifiers.
TEST_F(Input, AutoRepeatQueuesEventsButNoNewDownFlag) {
  luxInject::Key('X', true);
  lux->_ClearFrameInput();
  luxInject::Key('X', true, 0, true);
  luxInject::Key('X', true, 0, true);
  EXPECT_FALSE(lux->Input_KeyDown('X'));
  // Input_GetKeyState reads whether the key is held now, not a per-frame flag.
  EXPECT_TRUE(lux->Input_GetKeyState('X'));
  auto ev = Drain();
  ASSERT_EQ(2u, ev.size());
  EXPECT_EQ(INPUT_REPEAT, ev[0].flags & INPUT_REPEAT);
  EXPECT_EQ('x', lux->Input_GetCharacter());
  luxInject::Key('X', false);
  // The release clears the held state.
  EXPECT_FALSE(lux->Input_GetKeyState('X'));
}

// Ctrl+C types 3, 'C' - 'A' + 1. There is only one event because the key is never released.
TEST_F(Input, CtrlLetterGivesControlCharacter) {
  luxInject::Key('C', true, MOD_CTRL);
  auto ev = Drain();
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(3, ev[0].character);
  EXPECT_EQ(INPUT_CTRL, ev[0].flags);
}

// Mouse buttons share the key numbers: left is 1 and right is 2. A click therefore becomes the
// last key, and it clears the 'q' that the earlier key typed. A click queues a move, a button down
// and a button up, after the key's down event.
TEST_F(Input, ClickSetsKeyAndClearsCharacter) {
  lux->System_SetFlag(Windowed, true);
  luxInject::Key('Q', true);
  luxInject::Click(LUX_LBUTTON, 10, 20);
  EXPECT_EQ(1, lux->Input_GetKey());
  EXPECT_EQ(0, lux->Input_GetCharacter());
  EXPECT_TRUE(lux->Input_KeyDown(1));
  EXPECT_TRUE(lux->Input_KeyReleased(1));
  auto ev = Drain();
  ASSERT_EQ(4u, ev.size());  // key down, move, button down, button up
  EXPECT_EQ(INPUT_MOUSEMOVE, ev[1].type);
  EXPECT_EQ(INPUT_MBUTTONDOWN, ev[2].type);
  EXPECT_EQ(1, ev[2].key);
  EXPECT_FLOAT_EQ(10, ev[2].x);
  EXPECT_FLOAT_EQ(20, ev[2].y);
  EXPECT_EQ(INPUT_MBUTTONUP, ev[3].type);
  // A double click is a button-down with the repeat flag.
  luxInject::MouseButton(LUX_RBUTTON, true, 5, 5, true);
  ev = Drain();
  ASSERT_EQ(2u, ev.size());
  EXPECT_EQ(2, ev[1].key);
  EXPECT_EQ(INPUT_REPEAT, ev[1].flags & INPUT_REPEAT);
}

// Input_GetWheelDelta sums the frame's notches: -2 + 3 = 1. Each wheel call is still queued on its
// own with its own count, key 0 and the stored mouse position, and clearing the frame resets the
// sum to 0.
TEST_F(Input, WheelNotchesAreSummedPerFrame) {
  lux->Input_StoreMousePos(300, 400);
  luxInject::Wheel(-2);
  luxInject::Wheel(3);
  EXPECT_EQ(1, lux->Input_GetWheelDelta());
  auto ev = Drain();
  ASSERT_EQ(2u, ev.size());
  EXPECT_EQ(INPUT_MOUSEWHEEL, ev[0].type);
  EXPECT_EQ(-2, ev[0].wheel);
  EXPECT_EQ(0, ev[0].key);
  EXPECT_FLOAT_EQ(300, ev[0].x);
  EXPECT_FLOAT_EQ(400, ev[0].y);
  lux->_ClearFrameInput();
  EXPECT_EQ(0, lux->Input_GetWheelDelta());
}

// Key 91 pressed and released with nothing in between queues only the release.
TEST_F(Input, WindowsKeyAloneGivesOnlyItsRelease) {
  luxInject::Key(91, true);
  luxInject::Key(91, false);
  auto ev = Drain();
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(INPUT_KEYUP, ev[0].type);
}

// Moves outside the screen are clamped to its last pixel: x -5 becomes 0, 1034 becomes 1023 (width
// - 1), y -1 becomes 0 and 768 becomes 767. Points inside pass through unchanged.
TEST_F(Input, MouseEventsAreConfinedToTheScreenInWindowedMode) {
  lux->System_SetFlag(Windowed, true);
  struct {
    float wx, wy, gx, gy;
  } cases[] = {{-5, 10, 0, 10}, {1024 + 10, 10, 1023, 10}, {10, -1, 10, 0}, {10, 768, 10, 767}, {512, 384, 512, 384}};
  for (auto& c : cases) {
    // The event is built by hand and fed through the same handler as real events, then read back
    // as the game sees it.
    lux::os::OsEvent ev;
    ev.type = lux::os::OsEventType::MouseMove;
    ev.x = c.wx;
    ev.y = c.wy;
    lux->_HandleOsEvent(ev);
    float x, y;
    lux->GetMousePos(&x, &y);
    EXPECT_FLOAT_EQ(c.gx, x) << c.wx;
    EXPECT_FLOAT_EQ(c.gy, y) << c.wy;
  }
}

TEST_F(Input, CoordinatesMapInEveryMode) {
  // Windowed and plain full screen are 1:1; desktop scaled centres the picture.
  struct {
    bool windowed, scaled;
    // dw and dh are the desktop size. A case's numbers fit a scale that is the smaller of desktop
    // / game per axis. At 1920 x 1080 that is min(1.875, 1.40625); the picture is 1440 wide and is
    // centred with (1920 - 1440) / 2 = 240 on each side.
    int dw, dh, cw, ch;
    float wx, wy, gx, gy;
  } cases[] = {
      {true, false, 1920, 1080, -1, -1, 100, 50, 100, 50},
      {false, false, 1920, 1080, -1, -1, 100, 50, 100, 50},
      {true, true, 1920, 1080, -1, -1, 100, 50, 100, 50},  // scaling only applies in full screen
      // 1920 x 1080: s = 1.40625, offsets (240, 0).
      {false, true, 1920, 1080, -1, -1, 240, 0, 0, 0},
      {false, true, 1920, 1080, -1, -1, 240 + 1.40625f * 512, 1.40625f * 384, 512, 384},
      // 1280 x 1024: s = 1.25, offsets (0, 32).
      {false, true, 1280, 1024, -1, -1, 0, 32, 0, 0},
      {false, true, 1280, 1024, -1, -1, 1280, 32 + 960, 1024, 768},
  };
  for (auto& c : cases) {
    LUX_Impl* l = lux;
    // The fields are set directly, bypassing System_SetFlag, so each case changes only the mode
    // under test.
    l->mWindowed = c.windowed;
    l->mDesktopScaled = c.scaled;
    l->mDesktopWidth = c.dw;
    l->mDesktopHeight = c.dh;
    float x = c.wx, y = c.wy;
    // Each point must survive the round trip to game coordinates and back within 1e-3. The last
    // case maps x 1280 to 1024 and y 992 to (992 - 32) / 1.25 = 768, unclamped: clamping belongs
    // to the event path shown in the other tests.
    l->Input_WindowToGame(&x, &y);
    EXPECT_NEAR(c.gx, x, 1e-3) << c.windowed << c.scaled << " " << c.dw;
    EXPECT_NEAR(c.gy, y, 1e-3);
    l->Input_GameToWindow(&x, &y);
    EXPECT_NEAR(c.wx, x, 1e-3);
    EXPECT_NEAR(c.wy, y, 1e-3);
  }
}

TEST_F(Input, DesktopScaledMouseIsConfinedToTheContentArea) {
  lux->mWindowed = false;
  lux->mDesktopScaled = true;
  lux->mDesktopWidth = 1920;
  lux->mDesktopHeight = 1080;
  lux->mContentWidth = 800;  // margins: trunc(1.40625 * 224 / 2) = 157 px -> 111 game px
  lux->mContentHeight = 768;
  // _Geometry computes the layout from the fields just set.
  const luxScreenGeometry g = lux->_Geometry();
  EXPECT_FLOAT_EQ(1.40625f, g.scale);
  EXPECT_EQ(240, g.offX);
  EXPECT_EQ(0, g.offY);
  EXPECT_EQ(157, g.marginX);
  EXPECT_EQ(0, g.marginY);
  struct {
    float wx, gx;
  } cases[] = {{0, 111}, {240, 111}, {1919, 912}, {960, 512}};
  for (auto& c : cases) {
    lux::os::OsEvent ev;
    ev.type = lux::os::OsEventType::MouseMove;
    ev.x = c.wx;
    ev.y = 540;
    lux->_HandleOsEvent(ev);
    float x, y;
    lux->GetMousePos(&x, &y);
    EXPECT_FLOAT_EQ(c.gx, x) << c.wx;
    EXPECT_FLOAT_EQ(384, y);
  }
}

// Outside desktop-scaled full screen the geometry is neutral: scale 1, offsets and margins
// expected to sum to 0, and the mode width passed through. In the widescreen case the margin is
// (1366 - 1024) / 2 = 171. In the wider-content case the margin is -240, the negative of that
// layout's 240 px picture offset.
TEST(ScreenGeometry, NeutralOutsideDesktopScaledAndMarginsNeverNegativeBeyondOffsets) {
  luxScreenGeometry n = ComputeScreenGeometry(true, true, 1024, 768, 1920, 1080, 800, 600);
  EXPECT_FLOAT_EQ(1.0f, n.scale);
  EXPECT_EQ(0, n.offX + n.offY + n.marginX + n.marginY);
  EXPECT_EQ(1024, n.modeWidth);
  // Widescreen 1366 x 768 on 1366 x 768 with a 1024 content area: scale 1, margins 171.
  luxScreenGeometry w = ComputeScreenGeometry(false, true, 1366, 768, 1366, 768, 1024, 768);
  EXPECT_FLOAT_EQ(1.0f, w.scale);
  EXPECT_EQ(0, w.offX);
  EXPECT_EQ(171, w.marginX);
  EXPECT_EQ(1366, w.modeWidth);
  // Content wider than the screen: the margin is bounded by the picture offset.
  luxScreenGeometry o = ComputeScreenGeometry(false, true, 1024, 768, 1920, 1080, 1366, 768);
  EXPECT_EQ(-240, o.marginX);
}

// Digits and letters label as themselves, keypad and function keys get numbered names, and
// punctuation gets a word. Unnamed codes (3, 255) and codes outside 0 to 255 give "?".
TEST_F(Input, KeyLabels) {
  struct {
    int key;
    const char* label;
  } cases[] = {{1, "Left Mouse Button"},
               {8, "Backspace"},
               {13, "Enter"},
               {27, "Escape"},
               {48, "0"},
               {57, "9"},
               {65, "A"},
               {90, "Z"},
               {96, "NumPad 0"},
               {105, "NumPad 9"},
               {112, "F1"},
               {123, "F12"},
               {186, "Semicolon"},
               {222, "Apostrophe"},
               {3, "?"},
               {255, "?"},
               {-1, "?"},
               {256, "?"}};
  for (auto& c : cases) EXPECT_STREQ(c.label, lux->Input_GetKeyLabel(c.key)) << c.key;
}

// Codes below 0 or above 255 read as never pressed, both when queried and when queued.
TEST_F(Input, OutOfRangeKeysAreNotFlagged) {
  EXPECT_FALSE(lux->Input_KeyDown(-1));
  EXPECT_FALSE(lux->Input_KeyReleased(300));
  lux->_QueueInputEvent(INPUT_KEYDOWN, 999, 0, 0, 0, -1, -1);  // no write outside the flags
  EXPECT_FALSE(lux->Input_GetKeyState(999));
}

// What taking the frame's keyboard (a shown developer console) leaves: the
// mouse's flags, its last button as the last key and the wheel; every key's
// flags, the last key and character and the typed text go, and a key held
// reads as up to the game (the system still has it held) until it goes up.
TEST_F(Input, TakingTheKeyboardLeavesTheMouse) {
  struct Case {
    const char* what;
    bool keyFirst;  // the key before the click, or after it
    int lastKey;    // Input_GetKey once the keyboard is taken
  };
  // Both orders leave the left button as the last key, even when the typed 'a' came after the
  // click.
  const Case cases[] = {{"a key, then a click", true, 1}, {"a click, then a key", false, 1}};
  lux->System_SetFlag(Windowed, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Type yields both key events and typed text; its "a" is one of the two text characters
    // checked below.
    if (c.keyFirst) luxInject::Type("a");
    luxInject::Click(LUX_LBUTTON, 10, 20);
    luxInject::Wheel(2);
    luxInject::Key('B', true);
    if (!c.keyFirst) luxInject::Type("a");
    // Key('B') with no modifiers also types 'b' into the text.
    ASSERT_EQ(2u, std::strlen(lux->Input_GetText()));  // "a" and the "b" of its key
    lux->Input_TakeKeyboard();
    EXPECT_FALSE(lux->Input_KeyDown('A'));
    EXPECT_FALSE(lux->Input_KeyReleased('A'));
    EXPECT_FALSE(lux->Input_KeyDown('B'));
    EXPECT_FALSE(lux->Input_GetKeyState('B'));      // held, but the taker's
    EXPECT_TRUE(lux->Input_GetSystemKeyState('B'));  // the system's answer
    EXPECT_TRUE(lux->Input_KeyDown(1));
    EXPECT_TRUE(lux->Input_KeyReleased(1));
    EXPECT_EQ(c.lastKey, lux->Input_GetKey());
    EXPECT_EQ(0, lux->Input_GetCharacter());
    EXPECT_STREQ("", lux->Input_GetText());
    EXPECT_EQ(2, lux->Input_GetWheelDelta());
    EXPECT_FALSE(Drain().empty());  // the queue is the console's to pop
    luxInject::Key('B', false);
    lux->_ClearFrameInput();
    luxInject::Key('B', true);  // pressed again while the game has the keyboard: the game's
    EXPECT_TRUE(lux->Input_GetKeyState('B'));
    luxInject::Key('B', false);
    // The frame is cleared so the next case starts with no flags, text or held keys.
    lux->_ClearFrameInput();
  }
  // Without a mouse press in the frame no key is left.
  luxInject::Key('C', true);
  lux->Input_TakeKeyboard();
  // Taking the keyboard drops the key 'C' as the last key, and no button is there to replace it.
  EXPECT_EQ(0, lux->Input_GetKey());
  luxInject::Key('C', false);
  lux->_ClearFrameInput();
}
