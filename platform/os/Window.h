// The game's window on the window system (SDL2), its OpenGL context, message
// boxes, display modes, the shell and the system clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lux::os {

enum class WindowMode { Windowed, FullScreen, DesktopScaled };

// Starts the video subsystem (idempotent). False with the reason in error.
bool InitVideo(std::string& error);
// Ends the video subsystem when no window is left.
void QuitVideo();
// The name of the video driver in use ("x11", "wayland", "offscreen", "dummy", ...).
std::string VideoDriverName();
// True under a driver that shows nothing (offscreen, dummy): message boxes are
// logged instead of shown.
bool IsHeadless();

// Size of the desktop (the current display mode of the first display).
bool GetDesktopSize(int& width, int& height);
// Whether the first display offers a full-screen mode of exactly that size.
bool DisplayModeExists(int width, int height);

// The first display as the application's display checks see it.
struct SDisplayModes {
  int desktopWidth = 0, desktopHeight = 0;  // the desktop's current mode
  int usableWidth = 0, usableHeight = 0;    // the desktop less panels and docks
  // Every mode the display lists, in its order (sizes only; a size listed at
  // several depths or rates appears several times). A driver that lists none
  // offers the desktop's.
  std::vector<std::pair<int, int>> modes;
};
// Starts the video subsystem when needed; false when no display can be read.
bool DescribeDisplay(SDisplayModes& out);

// Asks SDL for what the engine's windows hold: an OpenGL 3.3 core context, double
// buffered, 8-bit colour without alpha (the picture is drawn straight into the
// window when it fills it, and must blend as on an opaque buffer and not show
// through a compositor), a 24-bit depth and an 8-bit stencil buffer. Call before
// the window is made.
void SetGlWindowAttributes();

// Mesa's GL drivers can do the GL work on a thread of their own (the threaded
// dispatch): the engine's calls are queued, and the main thread goes on with the
// frame while the driver works. The engine asks for it through the environment
// ("mesa_glthread"), which the driver reads when it is loaded: call before the
// first GL window, while the process has no other thread (the environment is
// changed). A value the player or a launcher gave stays ("false" turns it off).
// Other drivers ignore the variable. SetGlWindowAttributes calls it too.
void RequestThreadedGlDriver();
// The decision: whether to ask, given the variable's value (null when unset) and
// the number of processors the process may run on.
bool ShouldRequestThreadedGl(const char* current, int processors);
// The environment for the programs the engine starts (the opener below, desktop
// tools): the process's own less the variables RequestThreadedGlDriver put there,
// so those programs (and what they start in turn) run with the environment the
// player gave, their own driver settings unchanged. Null-terminated; its entries
// point into the environment, for use before the environment next changes.
std::vector<char*> ChildEnvironment();

class CParentLink;

class Window {
 public:
  // A window whose client area is width x height in the given mode, titled in
  // UTF-8, prepared for an OpenGL 3.3 core context with a 24-bit depth and an
  // 8-bit stencil buffer, black until something is drawn into it. Windowed
  // windows are centred on the desktop; the full-screen modes use a display mode
  // of that size. With a parent (an X window id, not 0) the window is a child of
  // that window at its top-left corner, windowed, and follows its size (X11
  // only). Null with the reason.
  static std::unique_ptr<Window> Create(const std::string& title, int width, int height, WindowMode mode,
                                        std::string& error, unsigned long parent = 0);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The SDL window (SDL_Window*).
  void* Native() const { return mWindow; }

  // A child window takes its parent's size when the parent was resized (the
  // window system then reports the child's new size); call once per pass of
  // the event loop. Nothing for a window without a parent.
  void FollowParent();

  void SetTitle(const std::string& title);
  // The window's icon from width x height pixels, row after row, each a 32-bit
  // ARGB value (the window system keeps its own copy). False when it cannot be made.
  bool SetIcon(const uint32_t* argb, int width, int height);
  void Show();
  void Minimize();
  // Switches the window to the mode with the given client (or display-mode) size.
  bool SetMode(WindowMode mode, int width, int height, std::string& error);
  WindowMode Mode() const { return mMode; }
  void GetClientSize(int& width, int& height) const;
  bool HasInputFocus() const;
  // Asks the window system for the keyboard focus (a child window is given it
  // by nobody else).
  void TakeInputFocus();
  bool IsMinimized() const;
  // Whether the mouse pointer is inside the client area.
  bool IsMouseInside() const;

  void WarpMouse(int x, int y);
  void CaptureMouse(bool on);
  // Shows or hides the system cursor over the window.
  void ShowCursor(bool visible);
  // Sets the cursor shown over the window (an SDL_Cursor*; null: the system arrow).
  void SetCursor(void* cursor);

  // OpenGL: a 3.3 core context for this window, made current (null with the
  // reason), swapping, swap interval (1 vertical sync, 0 immediate).
  void* CreateGLContext(std::string& error);
  void DeleteGLContext(void* context);
  bool MakeCurrent(void* context);
  void SwapBuffers();
  bool SetSwapInterval(int interval);
  // The size of the drawable in pixels.
  void GetDrawableSize(int& width, int& height) const;

 private:
  Window() = default;
  void* mWindow = nullptr;
  WindowMode mMode = WindowMode::Windowed;
  // Where the window was when it last left windowed mode.
  int mWindowedX = 0, mWindowedY = 0;
  bool mHasWindowedPos = false;
  std::unique_ptr<CParentLink> mParentLink;  // a child window's link to its parent
};

// The window system's own cursors. Made once and kept for the run (null when
// the video system is not running or the cursor cannot be made); `Blank` shows
// nothing.
enum class SystemCursor { Arrow, Hand, Crosshair, SizeAll, SizeWE, SizeNS, SizeNWSE, SizeNESW, Blank };
void* GetSystemCursor(SystemCursor kind);
// Asks the window system to draw the cursor again after a change.
void RefreshCursor();

// A message box; under a headless driver (or when it cannot be shown) the text
// goes to the log function instead and nothing waits.
void ShowMessageBox(const std::string& title, const std::string& text, bool isError,
                    const std::function<void(const std::string&)>& log);
enum class MessageIcon { Information, Warning, Error };
void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon,
                    const std::function<void(const std::string&)>& log);

// Opens a document or web address with the desktop's default application
// (xdg-open). The argument is handed over as one argument, never through a
// shell. True when the opener was started. A thread of its own waits for the
// opener's end; where none can be started, the next call reaps it.
bool ShellOpen(const std::string& target);
// Openers that have ended and wait to be reaped, or still run, with no thread
// waiting for them (reaps those that have ended first). For tests.
size_t OpenersNotWaitedFor();

// Minimises the window behind a native handle (the platform's MainWindow handle).
void MinimizeNativeWindow(void* native);

// The clipboard's text; false when it holds none (or video is not started).
bool GetClipboardText(std::string& text);
// Replaces the clipboard's text; false when that fails.
bool SetClipboardText(const std::string& text);

// Monotonic millisecond clock and sleeping.
uint32_t Milliseconds();
void SleepMs(uint32_t ms);

// The folder of the running program, with a trailing '/'.
std::string ProgramFolder();

// Physical memory in bytes (total, available); false when unknown.
bool GetMemory(uint64_t& total, uint64_t& available);
// Operating-system name and release ("Linux 6.1.0-13-amd64").
std::string OsVersion();

}  // namespace lux::os
