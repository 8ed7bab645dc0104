// The graphics and resource platform's interface object.
//
// One instance per process, obtained through CreateLuxInterface(LUX_INTERFACE_VERSION)
// (or LUX_Impl::AcquireInstance()) and released with ReleaseRef(). Every subsystem
// calls it for the window, the frame loop, input, drawing, textures, files, packs,
// ini access, random numbers, timing and the (optional) sound library.
//
// Failures are reported by a false or null result; the reason is written to the
// log and held as the error text (System_GetErrorText). Nothing here throws.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// State codes. Codes that a family does not list are ignored on set and read
// as false, null or 0. The families have a fixed underlying type so that any
// integer a caller passes is a valid value to test against.

enum luxBoolState : int {
  Windowed = 1,
  ZBuffer = 2,
  TextureFilter = 3,
  UseSound = 4,
  KeepRunning = 5,
  HideCursor = 6,
  DesktopScaled = 8,
  ClampTextures = 51,
  FramePacing = 52,
  StencilTest = 53,
};

// Every callback takes no argument and returns a bool (see LUX::System_SetCallback).
enum luxCallbackState : int {
  OnFrame = 8,          // once per frame; required; true ends the loop
  OnRender = 9,         // after OnFrame; result ignored
  OnFocusLost = 10,     // window became inactive
  OnFocusGain = 11,     // window became active
  OnGfxRestore = 12,    // end of a successful device restore; becomes its result
  OnExit = 13,          // close box / Alt+F4; false keeps the window open
  OnAfterToggle = 14,   // after System_ToggleWindowed switched
  OnBeforeToggle = 53,  // first thing in System_ToggleWindowed; false cancels
  OnSessionLock = 54,
  OnSessionUnlock = 55,
};

enum luxWindowState : int {
  MainWindow = 15,    // read only
  ParentWindow = 16,  // only before the main window exists
};

enum luxValueState : int {
  ScreenWidth = 17,
  ScreenHeight = 18,
  ScreenBpp = 19,
  SampleRate = 20,
  EffectsVolume = 21,
  MusicVolume = 22,
  StreamVolume = 23,
  FramesPerSecond = 24,
  PowerStatus = 25,
  DesktopWidth = 26,
  DesktopHeight = 27,
  ContentWidth = 28,
  ContentHeight = 29,
  StencilMode = 30,
};

enum luxTextState : int {
  IconName = 26,
  WindowTitle = 27,
  IniFile = 28,
  LogFile = 29,
};

constexpr int LUX_INTERFACE_VERSION = 0x180;

typedef bool (*luxCallback)();

// Opaque handles. The window handle is the OS layer's window (an SDL window);
// the cursor handle is the OS layer's cursor (an SDL cursor).
typedef void* luxWindowHandle;
typedef void* luxCursorHandle;

// Textures and render targets belong to the GPU side of the platform; callers
// only hold pointers to them.
struct luxTexture;
struct luxRenderTarget;
typedef luxTexture* HTEXTURE;
typedef luxRenderTarget* HTARGET;

// Drawing records (vertex layout, triangle, quad, indexed mesh): platform/core/luxTypes.h.
struct luxQuadVertex;
struct luxTripleRecord;
struct luxQuadRecord;
struct luxIndexedMesh;
struct luxVideoPicture;

// Sound library handles (effects, music modules, streams, channels).
typedef uint32_t HEFFECT;
typedef uint32_t HMUSIC;
typedef uint32_t HSTREAM;
typedef uint32_t HCHANNEL;

// Primitive types of LUX::Gfx_OpenBatch.
enum luxPrimitiveType { LUX_PRIM_LINES = 2, LUX_PRIM_TRIPLES = 3, LUX_PRIM_QUADS = 4 };

// ---------------------------------------------------------------------------
// Input

enum luxInputType {
  INPUT_KEYDOWN = 1,
  INPUT_KEYUP = 2,
  INPUT_MBUTTONDOWN = 3,
  INPUT_MBUTTONUP = 4,
  INPUT_MOUSEMOVE = 5,
  INPUT_MOUSEWHEEL = 6,
};

enum luxInputFlags {
  INPUT_SHIFT = 0x1,
  INPUT_CTRL = 0x2,
  INPUT_ALT = 0x4,
  INPUT_CAPSLOCK = 0x8,
  INPUT_SCROLLLOCK = 0x10,
  INPUT_NUMLOCK = 0x20,
  INPUT_REPEAT = 0x40,  // a key's auto-repeat or a mouse double click
};

// Mouse buttons in InputEvent::key and the key-flag queries.
enum luxMouseButton { LUX_LBUTTON = 1, LUX_RBUTTON = 2, LUX_MBUTTON = 4 };

// One queued input event, in game coordinates.
struct InputEvent {
  int type;       // luxInputType
  int key;        // Windows virtual-key code; mouse button 1/2/4; 0 for move and wheel
  int flags;      // luxInputFlags
  int character;  // character the key produces (0 when none); 0 for mouse events
  int wheel;      // signed notches for wheel events, else 0
  float x, y;     // mouse position in game coordinates
};

// ---------------------------------------------------------------------------

class LUX {
 public:
  // --- system (0-19) ---
  virtual void ReleaseRef() = 0;
  virtual bool System_Initiate() = 0;
  virtual void System_Finish() = 0;
  virtual bool System_Start() = 0;
  virtual const char* System_GetErrorText() = 0;
  // Appends the text and one line feed to the log file. The text is written as
  // it is (it is never interpreted as a format); safe from any thread.
  virtual void System_WriteLog(const char* text) = 0;
  virtual bool System_ShellOpen(const char* documentOrAddress) = 0;
  // Null: the next free "shot%03d.bmp" in the application folder. An existing
  // file is never overwritten.
  virtual void System_SaveScreenshot(const char* fileName = nullptr) = 0;
  virtual bool System_IsActive() = 0;
  virtual bool Gfx_IsDeviceLost() = 0;
  virtual void System_SetFlag(luxBoolState state, bool value) = 0;
  virtual void System_SetCallback(luxCallbackState state, luxCallback fn) = 0;
  virtual void System_SetWindowHandle(luxWindowState state, luxWindowHandle handle) = 0;
  virtual void System_SetValue(luxValueState state, int value) = 0;
  virtual void System_SetText(luxTextState state, const char* text) = 0;
  virtual bool System_GetFlag(luxBoolState state) = 0;
  virtual luxCallback System_GetCallback(luxCallbackState state) = 0;
  virtual luxWindowHandle System_GetWindowHandle(luxWindowState state) = 0;
  virtual int System_GetValue(luxValueState state) = 0;
  virtual const char* System_GetText(luxTextState state) = 0;

  // --- files, packs, ini, random, time (20-39) ---
  // The whole resource from the packs or the disk, freed with FreeResourceFile.
  virtual void* LoadResourceFile(const char* name, uint32_t* size = nullptr) = 0;
  virtual void FreeResourceFile(void* block) = 0;
  virtual bool AttachResourcePack(const char* fileName, const char* password = nullptr) = 0;
  virtual void DetachResourcePack(const char* fileName) = 0;
  virtual void DetachAllResourcePacks() = 0;
  // The absolute path of a name (relative names are taken from the application
  // folder; '\\' becomes '/'); null gives the application folder. Returned by
  // value, so threads never share a buffer.
  virtual std::string MakeFullPath(const char* name) = 0;
  virtual const char* FindFile(const char* mask = nullptr) = 0;
  virtual const char* FindFolder(const char* mask = nullptr) = 0;
  virtual void IniWriteInt(const char* section, const char* key, int value) = 0;
  virtual int IniReadInt(const char* section, const char* key, int def) = 0;
  virtual void IniWriteFloat(const char* section, const char* key, float value) = 0;
  virtual float IniReadFloat(const char* section, const char* key, float def) = 0;
  virtual void IniWriteString(const char* section, const char* key, const char* value) = 0;
  virtual const char* IniReadString(const char* section, const char* key, const char* def) = 0;
  virtual void SeedRandom(uint32_t seed) = 0;
  virtual int GetRandomInt(int min, int max) = 0;
  virtual float GetRandomFloat(float min, float max) = 0;
  virtual float GetTotalTime() = 0;
  virtual float GetFrameDelta() = 0;
  virtual float GetFramesPerSecond() = 0;

  // --- sound library (40-73); without the library every call gives its "no sound" result ---
  virtual HEFFECT LoadSoundEffect(const char* nameOrData, uint32_t size = 0) = 0;
  virtual void FreeSoundEffect(HEFFECT effect) = 0;
  virtual HCHANNEL PlaySoundEffect(HEFFECT effect) = 0;
  virtual HCHANNEL PlaySoundEffectEx(HEFFECT effect, int volume = 100, int pan = 0, float pitch = 1.0f,
                                     bool loop = false) = 0;
  virtual HMUSIC LoadMusicModule(const char* nameOrData, uint32_t size = 0) = 0;
  virtual void FreeMusicModule(HMUSIC music) = 0;
  virtual HCHANNEL PlayMusicModule(HMUSIC music, bool loop = true, int volume = 100, int order = -1, int row = -1) = 0;
  virtual void SetMusicAmplify(HMUSIC music, int amplify) = 0;
  virtual int GetMusicAmplify(HMUSIC music) = 0;
  virtual int GetMusicLength(HMUSIC music) = 0;
  virtual void SetMusicPosition(HMUSIC music, int order, int row) = 0;
  virtual bool GetMusicPosition(HMUSIC music, int* order, int* row) = 0;
  virtual void SetMusicInstrumentVolume(HMUSIC music, int instrument, int volume) = 0;
  virtual int GetMusicInstrumentVolume(HMUSIC music, int instrument) = 0;
  virtual void SetMusicChannelVolume(HMUSIC music, int channel, int volume) = 0;
  virtual int GetMusicChannelVolume(HMUSIC music, int channel) = 0;
  virtual HSTREAM LoadSoundStream(const char* nameOrData, uint32_t size = 0) = 0;
  virtual void FreeSoundStream(HSTREAM stream) = 0;
  virtual HCHANNEL PlaySoundStream(HSTREAM stream, int volume = 100, bool loop = false) = 0;
  virtual void SetChannelPan(HCHANNEL channel, int pan) = 0;
  virtual void SetChannelVolume(HCHANNEL channel, int volume) = 0;
  virtual void SetChannelPitch(HCHANNEL channel, float pitch) = 0;
  virtual void PauseChannel(HCHANNEL channel) = 0;
  virtual void ResumeChannel(HCHANNEL channel) = 0;
  virtual void StopChannel(HCHANNEL channel) = 0;
  virtual void PauseAllSound() = 0;
  virtual void ResumeAllSound() = 0;
  virtual void StopAllSound() = 0;
  virtual bool IsChannelPlaying(HCHANNEL channel) = 0;
  virtual float GetChannelLength(HCHANNEL channel) = 0;
  virtual float GetChannelPosition(HCHANNEL channel) = 0;
  virtual void SetChannelPosition(HCHANNEL channel, float seconds) = 0;
  virtual void SlideChannel(HCHANNEL channel, float time, int volume, int pan = -101, float pitch = -1) = 0;
  virtual bool IsChannelSliding(HCHANNEL channel) = 0;

  // --- input (74-84) ---
  virtual void GetMousePos(float* x, float* y) = 0;
  virtual void Input_MoveCursorTo(float x, float y) = 0;
  virtual int Input_GetWheelDelta() = 0;
  virtual bool Input_IsMouseInWindow() = 0;
  virtual bool Input_KeyDown(int key) = 0;
  virtual bool Input_KeyReleased(int key) = 0;
  // Whether the key is held now, for the game: a key the developer console
  // took (Input_TakeKeyboard: held, or pressed, while it was shown) reads as
  // up until it is let go, or pressed again while the game has the keyboard.
  virtual bool Input_GetKeyState(int key) = 0;
  // Whether the key is held now by the system's account, whoever has it (the
  // application's own window-mode key, Alt+Enter, works in the console too).
  virtual bool Input_GetSystemKeyState(int key) = 0;
  virtual const char* Input_GetKeyLabel(int key) = 0;
  virtual int Input_GetKey() = 0;
  virtual int Input_GetCharacter() = 0;
  // The text typed in this frame (UTF-8, in typing order), empty when none.
  virtual const char* Input_GetText() = 0;
  virtual bool Input_PopEvent(InputEvent* event) = 0;
  // Takes the frame's keyboard away from the rest of the frame (the developer
  // console, shown, does): the went-down and went-up flags of every key but
  // the mouse buttons, the last key unless it was a mouse button's, the last
  // character and the typed text; the keys held now or pressed in this frame
  // read as up to Input_GetKeyState until they go up. The mouse, the wheel
  // and the queue stay.
  virtual void Input_TakeKeyboard() = 0;

  // --- graphics (85-107) ---
  virtual bool Gfx_BeginScene(HTARGET target = nullptr) = 0;
  virtual void Gfx_PresentScene() = 0;
  virtual void Gfx_ClearBuffers(uint32_t color, float depth, int stencil, int flags) = 0;
  virtual void Gfx_ClearScreen(uint32_t color = 0) = 0;
  virtual void Gfx_DrawLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF, float z = 0.5f) = 0;
  virtual void Gfx_DrawTriangle(const luxTripleRecord& triple) = 0;
  virtual void Gfx_DrawQuad(const luxQuadRecord& quad) = 0;
  virtual void Gfx_DrawIndexedMesh(const luxIndexedMesh& mesh) = 0;
  virtual luxQuadVertex* Gfx_OpenBatch(int primType, HTEXTURE texture, HTEXTURE texture2, int blend, int* maxPrim) = 0;
  virtual void Gfx_CloseBatch(int primCount) = 0;
  virtual void Gfx_SetClipRect(int x = 0, int y = 0, int w = 0, int h = 0) = 0;
  virtual void Gfx_SetViewTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rot = 0,
                                    float hscale = 0, float vscale = 0) = 0;
  virtual HTARGET Gfx_CreateRenderTarget(int width, int height, bool depthBuffer = false) = 0;
  virtual void Gfx_FreeRenderTarget(HTARGET target) = 0;
  virtual HTEXTURE Gfx_GetTargetTexture(HTARGET target) = 0;
  virtual HTEXTURE Gfx_CreateTexture(int width, int height) = 0;
  virtual HTEXTURE Gfx_LoadTexture(const char* nameOrData, uint32_t size = 0, bool mipmaps = false) = 0;
  virtual void Gfx_FreeTexture(HTEXTURE texture) = 0;
  virtual int Gfx_GetTextureWidth(HTEXTURE texture, bool recorded = false) = 0;
  virtual int Gfx_GetTextureHeight(HTEXTURE texture, bool recorded = false) = 0;
  virtual int Gfx_GetTextureSize(HTEXTURE texture, bool recorded = false) = 0;
  // 32-bit pixels (A8R8G8B8 in memory order B, G, R, A) or null.
  virtual uint32_t* Gfx_LockTexture(HTEXTURE texture, bool readOnly = true, int left = 0, int top = 0, int width = 0,
                                    int height = 0) = 0;
  virtual void Gfx_UnlockTexture(HTEXTURE texture) = 0;

  // --- window modes and coordinates (108-113) ---
  virtual bool System_ToggleWindowed() = 0;
  virtual bool System_IsModeAvailable(bool windowed, bool desktopScaled) = 0;
  virtual void Input_WindowToGame(float* x, float* y) = 0;
  virtual void Input_GameToWindow(float* x, float* y) = 0;
  virtual void Input_StoreMousePos(float x, float y) = 0;
  virtual void Input_SetCursorHandle(luxCursorHandle cursor) = 0;

  // Convenience for engine code: formats with printf rules and writes the result
  // as one log line. The format must be a literal of the calling code; outside
  // text (names, paths, script messages) goes in as an argument ("%s").
  void System_Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void System_Log(const std::string& text) { System_WriteLog(text.c_str()); }

 protected:
  LUX() = default;
  virtual ~LUX() = default;
  LUX(const LUX&) = delete;
  LUX& operator=(const LUX&) = delete;
};

// The interface for the given version (LUX_INTERFACE_VERSION), one reference
// taken; null for any other version (nothing is created then).
LUX* CreateLuxInterface(int version);
