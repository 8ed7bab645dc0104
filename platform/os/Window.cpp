/*
 * Wraps SDL's video subsystem for the engine: start and end of video, display queries, cursors,
 * the OpenGL window and its context, message boxes and the clipboard, plus a few process helpers.
 * Window::Create starts video if needed and sets the GL attributes before SDL_CreateWindow; doing
 * so may ask Mesa for a threaded driver through the environment. gWindowCount keeps QuitVideo from
 * ending video while any Window lives. ShellOpen spawns xdg-open with the environment minus the
 * driver variables this file added, then reaps it on a detached thread or, failing that, later
 * through gUnreaped.
 */
#include "platform/os/Window.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include "platform/os/GlDriverPreload.h"
#include "platform/os/SignalWait.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/Threads.h"
#include "platform/os/X11Window.h"

// The process environment, copied entry by entry by ChildEnvironment.
extern char** environ;

namespace lux::os {

namespace {
// Windows created and not yet destroyed. It is raised only by a successful Window::Create and
// lowered by the destructor.
int gWindowCount = 0;
// The threaded GL driver costs a thread: on fewer processors than this it is not asked for.
constexpr int kThreadedGlMinProcessors = 2;
// Which of the driver's variables RequestThreadedGlDriver put into the environment
// (ChildEnvironment leaves them out).
bool gSetGlThread = false, gSetMesaDebug = false;
}  // namespace

bool InitVideo(std::string& error) {
  // Once video runs, a second call changes nothing, so the hints below are set only on the first
  // successful start.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // The close box is a request the game answers; closing the window must not
  // end the program by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The click that activates the window is a click like any other. SDL drops a
  // button press that comes within a few milliseconds of the focus change,
  // which loses the player's first click at random.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void QuitVideo() {
  // While any window lives this returns without effect. The destructor only lowers the count, so
  // QuitVideo has to be called again after the last window is gone.
  if (gWindowCount != 0) return;
  // The worker that loaded the GL driver early has let it go before SDL's video ends.
  FinishGlDriverPreload();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string VideoDriverName() {
  const char* d = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  // Before video starts, or when SDL names no driver, the driver requested through SDL_VIDEODRIVER
  // stands in. IsHeadless can therefore answer before InitVideo.
  if (!d) d = SDL_getenv("SDL_VIDEODRIVER");
  return d ? d : "";
}

bool IsHeadless() {
  std::string d = VideoDriverName();
  // Only these three driver names count as having no screen; any other name, or none at all,
  // counts as a visible display.
  return d == "offscreen" || d == "dummy" || d == "evdev";
}

bool GetDesktopSize(int& width, int& height) {
  SDL_DisplayMode m;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  width = m.w;
  height = m.h;
  return true;
}

bool DisplayModeExists(int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDisplayModes display;
  // Video is checked first so that this query never starts video, which DescribeDisplay would
  // otherwise do through InitVideo.
  if (!DescribeDisplay(display)) return false;
  for (const auto& m : display.modes)
    if (m.first == width && m.second == height) return true;
  return false;
}

bool DescribeDisplay(SDisplayModes& out) {
  std::string error;
  if (!InitVideo(error)) return false;
  SDL_DisplayMode d;
  if (SDL_GetDesktopDisplayMode(0, &d) != 0) return false;
  // out is reset only once the desktop mode is known, so a failure leaves the caller's previous
  // description untouched.
  out = SDisplayModes();
  out.desktopWidth = d.w;
  out.desktopHeight = d.h;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    out.usableWidth = usable.w;
    out.usableHeight = usable.h;
  } else {
    // Without usable bounds (nothing reserved by panels is known), the whole desktop counts as
    // usable.
    out.usableWidth = d.w;
    out.usableHeight = d.h;
  }
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    // Modes with a zero size are skipped. No duplicates are removed, so one size may appear once
    // per refresh rate or format that SDL lists.
    if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0) out.modes.emplace_back(m.w, m.h);
  }
  // The list is never empty: at worst it holds the desktop's own size.
  if (out.modes.empty()) out.modes.emplace_back(d.w, d.h);
  return true;
}

void* GetSystemCursor(SystemCursor kind) {
  // Each cursor is created once and kept for the rest of the run, in a slot indexed by the enum
  // value up to Blank.
  static SDL_Cursor* made[static_cast<int>(SystemCursor::Blank) + 1] = {};
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  const int i = static_cast<int>(kind);
  // A creation that failed leaves its slot null, so the next call tries again.
  if (made[i]) return made[i];
  switch (kind) {
    case SystemCursor::Arrow: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW); break;
    case SystemCursor::Hand: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND); break;
    case SystemCursor::Crosshair: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR); break;
    case SystemCursor::SizeAll: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL); break;
    case SystemCursor::SizeWE: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE); break;
    case SystemCursor::SizeNS: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS); break;
    case SystemCursor::SizeNWSE: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE); break;
    case SystemCursor::SizeNESW: made[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW); break;
    case SystemCursor::Blank: {
      // The 8 bytes hold 8 rows of 8 one-bit pixels; with data and mask all zero, no pixel is
      // drawn.
      static const Uint8 none[8] = {0};
      made[i] = SDL_CreateCursor(none, none, 8, 8, 0, 0);
      break;
    }
  }
  return made[i];
}

void RefreshCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetCursor(nullptr);  // redraws the current cursor
}

static Uint32 FullScreenFlag(WindowMode mode) {
  return mode == WindowMode::Windowed ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN);
}

// For example, current null with 4 processors gives true. With 1 processor it gives false. Any
// existing value, even one that turns the feature off, gives false, so the user's own setting is
// kept.
bool ShouldRequestThreadedGl(const char* current, int processors) {
  return current == nullptr && processors >= kThreadedGlMinProcessors;
}

void RequestThreadedGlDriver() {
  const int processors = static_cast<int>(GetUsableProcessorCount());
  if (!ShouldRequestThreadedGl(getenv("mesa_glthread"), processors)) return;
  setenv("mesa_glthread", "true", 0);
  // Recorded so that ChildEnvironment keeps the variable out of programs this process opens.
  gSetGlThread = true;
  // The driver says on the error output that an environment variable set one of
  // its options, unless its debug variable asks for silence (which, on release
  // builds, changes nothing else).
  if (!getenv("MESA_DEBUG")) {
    setenv("MESA_DEBUG", "silent", 0);
    gSetMesaDebug = true;
  }
}

// Builds the envp for a spawned program from environ, minus the driver variables this process
// added itself. The pointers refer to environ's own strings, so the vector is only good while the
// environment stays unchanged; it ends with the null entry that envp needs.
std::vector<char*> ChildEnvironment() {
  std::vector<char*> env;
  auto named = [](const char* entry, const char* name) {
    const size_t n = std::strlen(name);
    // The '=' test makes a longer name that merely starts with name, such as "MESA_DEBUG_X", not
    // match.
    return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
  };
  for (char** e = environ; e && *e; ++e) {
    if (gSetGlThread && named(*e, "mesa_glthread")) continue;
    if (gSetMesaDebug && named(*e, "MESA_DEBUG")) continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

void SetGlWindowAttributes() {
  // This runs on every window creation. A second call finds mesa_glthread already set and does
  // nothing.
  RequestThreadedGlDriver();
  // The following calls ask for an OpenGL 3.3 core context, double-buffered, with 8-bit red, green
  // and blue, no alpha, a 24-bit depth buffer and an 8-bit stencil buffer.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

std::unique_ptr<Window> Window::Create(const std::string& title, int width, int height, WindowMode mode,
                                       std::string& error, unsigned long parent) {
  if (!InitVideo(error)) return nullptr;
  SetGlWindowAttributes();
  // A window embedded in a parent is always windowed, whatever mode was asked for.
  if (parent) mode = WindowMode::Windowed;
  // The window is created hidden and stays so until Show.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | FullScreenFlag(mode);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w) {
    error = SDL_GetError();
    return nullptr;
  }
  // Black, not whatever the screen held there, until the device draws its first
  // frame (the device starts after the window is shown).
  PaintBackgroundBlack(w);
  std::unique_ptr<CParentLink> link;
  if (parent) {
    // When the link fails, the SDL window is destroyed and gWindowCount has not yet been raised,
    // so nothing is left counted.
    link = CParentLink::Attach(w, parent, error);
    if (!link) {
      SDL_DestroyWindow(w);
      return nullptr;
    }
  }
  if (mode != WindowMode::Windowed) {
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    SDL_DisplayMode closest;
    // When no close mode is found, the window keeps SDL's default full-screen mode.
    if (SDL_GetClosestDisplayMode(0, &want, &closest)) SDL_SetWindowDisplayMode(w, &closest);
  }
  std::unique_ptr<Window> win(new Window());
  win->mWindow = w;
  win->mMode = mode;
  win->mParentLink = std::move(link);
  ++gWindowCount;
  return win;
}

Window::~Window() {
  // The parent link goes first, while the SDL window it was attached to still exists.
  mParentLink.reset();
  if (mWindow) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(mWindow));
    --gWindowCount;
  }
}

void Window::FollowParent() {
  if (mParentLink) mParentLink->Follow();
}

void Window::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(static_cast<SDL_Window*>(mWindow), title.c_str());
}

bool Window::SetIcon(const uint32_t* argb, int width, int height) {
  if (!argb || width < 1 || height < 1) return false;
  // The surface borrows argb without copying it. The pitch is width × 4 bytes, e.g. 128 bytes per
  // row for a 32-pixel-wide icon.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_SetWindowIcon(static_cast<SDL_Window*>(mWindow), surface);
  SDL_FreeSurface(surface);
  return true;
}

void Window::Show() {
  SDL_ShowWindow(static_cast<SDL_Window*>(mWindow));
  // Raising brings the newly shown window in front of others and asks for focus.
  SDL_RaiseWindow(static_cast<SDL_Window*>(mWindow));
}

void Window::Minimize() { SDL_MinimizeWindow(static_cast<SDL_Window*>(mWindow)); }

bool Window::SetMode(WindowMode mode, int width, int height, std::string& error) {
  SDL_Window* w = static_cast<SDL_Window*>(mWindow);
  if (mode == WindowMode::Windowed) {
    if (SDL_SetWindowFullscreen(w, 0) != 0) {
      error = SDL_GetError();
      return false;
    }
    // The size is applied after full screen has been left.
    SDL_SetWindowSize(w, width, height);
    // Back where the user last left the window (centred the first time).
    if (mMode != WindowMode::Windowed) {
      if (mHasWindowedPos)
        SDL_SetWindowPosition(w, mWindowedX, mWindowedY);
      else
        SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  } else {
    if (mMode == WindowMode::Windowed) {
      // The windowed position is saved only when leaving windowed mode, so a later return to
      // windowed mode can put the window back there.
      SDL_GetWindowPosition(w, &mWindowedX, &mWindowedY);
      mHasWindowedPos = true;
    }
    SDL_DisplayMode want{};
    want.w = width;
    want.h = height;
    SDL_DisplayMode closest;
    // A null result means no display mode fits; error then holds SDL's reason and the window mode
    // is unchanged.
    if (!SDL_GetClosestDisplayMode(0, &want, &closest)) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowDisplayMode(w, &closest);
    // Without a window manager (a bare X server) nothing resizes a window that
    // returns to full screen: it first covers the display as a plain window.
    if (mMode == WindowMode::Windowed) {
      SDL_SetWindowSize(w, closest.w, closest.h);
      SDL_SetWindowPosition(w, 0, 0);
    }
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
      error = SDL_GetError();
      return false;
    }
  }
  // mMode is updated only after every step has succeeded.
  mMode = mode;
  return true;
}

void Window::GetClientSize(int& width, int& height) const {
  SDL_GetWindowSize(static_cast<SDL_Window*>(mWindow), &width, &height);
}

bool Window::HasInputFocus() const {
  return (SDL_GetWindowFlags(static_cast<SDL_Window*>(mWindow)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Window::TakeInputFocus() { SDL_SetWindowInputFocus(static_cast<SDL_Window*>(mWindow)); }

bool Window::IsMinimized() const {
  return (SDL_GetWindowFlags(static_cast<SDL_Window*>(mWindow)) & SDL_WINDOW_MINIMIZED) != 0;
}

// True only while SDL reports this window as the one under the mouse.
bool Window::IsMouseInside() const { return SDL_GetMouseFocus() == static_cast<SDL_Window*>(mWindow); }

void Window::WarpMouse(int x, int y) { SDL_WarpMouseInWindow(static_cast<SDL_Window*>(mWindow), x, y); }

void Window::CaptureMouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void Window::ShowCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void Window::SetCursor(void* cursor) {
  // A null cursor restores SDL's default arrow.
  SDL_SetCursor(cursor ? static_cast<SDL_Cursor*>(cursor) : SDL_GetDefaultCursor());
}

void* Window::CreateGLContext(std::string& error) {
  SDL_GLContext c = SDL_GL_CreateContext(static_cast<SDL_Window*>(mWindow));
  // A null context is returned on failure, with error holding SDL's reason.
  if (!c) error = SDL_GetError();
  return c;
}

void Window::DeleteGLContext(void* context) {
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool Window::MakeCurrent(void* context) {
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(mWindow), static_cast<SDL_GLContext>(context)) == 0;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(mWindow)); }

// The interval applies to the GL context that is current on the calling thread.
bool Window::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void Window::GetDrawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(mWindow), &width, &height);
}

void ShowMessageBox(const std::string& title, const std::string& text, bool isError,
                    const std::function<void(const std::string&)>& log) {
  ShowMessageBox(title, text, isError ? MessageIcon::Error : MessageIcon::Information, log);
}

void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon,
                    const std::function<void(const std::string&)>& log) {
  if (!IsHeadless()) {
    const Uint32 flags = icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                         : icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                        : SDL_MESSAGEBOX_INFORMATION;
    // The box waits for the player; a request to end the program ends it too.
    int shown = -1;
    WaitEndingOnSignal([&] { shown = SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr); });
    // A zero result means the box was shown. Any failure, and every headless run, falls through to
    // the log instead.
    if (shown == 0) return;
  }
  // For example, title "Error" and text "No save" log as: Message box "Error": No save.
  if (log) log("Message box \"" + title + "\": " + text);
}

namespace {
// Openers whose reaper thread could not be started: each ShellOpen reaps those
// that have ended since.
std::mutex gUnreapedMutex;
// Guarded by gUnreapedMutex; it is filled by ShellOpen and emptied by ReapEndedOpeners.
std::vector<pid_t> gUnreaped;

size_t ReapEndedOpeners() {
  std::lock_guard<std::mutex> lock(gUnreapedMutex);
  gUnreaped.erase(std::remove_if(gUnreaped.begin(), gUnreaped.end(),
                                 [](pid_t pid) {
                                   int status = 0;
                                   // waitpid returns 0 while the opener still runs, its pid once
                                   // it has been reaped, and -1 when it is not a child of this
                                   // process. Any non-zero result drops the entry.
                                   return waitpid(pid, &status, WNOHANG) != 0;  // ended (or not ours)
                                 }),
                  gUnreaped.end());
  return gUnreaped.size();
}
}  // namespace

bool ShellOpen(const std::string& target) {
  // An empty target or one that the opener would read as an option is refused.
  if (target.empty() || target[0] == '-') return false;
  // Reaping before each spawn keeps the list from growing across many openings.
  ReapEndedOpeners();
  // A copy is made because argv needs a non-const char*.
  std::string arg = target;
  char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
  pid_t pid = 0;
  std::vector<char*> env = ChildEnvironment();
  // posix_spawnp searches PATH for xdg-open. true means only that the opener was started, not that
  // the target opened.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, env.data()) != 0) return false;
  // Reap the opener in the background so that it leaves no zombie behind.
  std::thread reaper;
  // The pid is captured by value, so the detached thread does not depend on anything in this
  // frame.
  if (StartThread("Opening a document", "the opener is waited for by the next opening", reaper, [pid] {
        int status = 0;
        waitpid(pid, &status, 0);
      })) {
    reaper.detach();
  } else {
    std::lock_guard<std::mutex> lock(gUnreapedMutex);
    try {
      gUnreaped.push_back(pid);
    } catch (const std::bad_alloc&) {
      // No memory to remember it: the ended opener stays a zombie until the game ends.
    }
  }
  return true;
}

// Reaps those that have ended, then returns how many openers are still running unreaped.
size_t OpenersNotWaitedFor() { return ReapEndedOpeners(); }

void MinimizeNativeWindow(void* native) {
  if (native != nullptr) SDL_MinimizeWindow(static_cast<SDL_Window*>(native));
}

bool GetClipboardText(std::string& text) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
  char* raw = SDL_GetClipboardText();
  if (raw == nullptr) return false;
  text = raw;
  SDL_free(raw);
  return true;
}

bool SetClipboardText(const std::string& text) {
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0;
}

uint32_t Milliseconds() {
  using namespace std::chrono;
  // The start is the first call, and the 32-bit result wraps after 2^32 ms, about 49.7 days.
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ProgramFolder() {
  char buf[PATH_MAX + 1];
  // readlink writes no terminating null and at most PATH_MAX bytes; n is the path's length. For
  // example, "/usr/games/lux/run" gives "/usr/games/lux/".
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "./";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}

bool GetMemory(uint64_t& total, uint64_t& available) {
  std::ifstream f("/proc/meminfo");
  if (!f) return false;
  std::string key;
  uint64_t value = 0;
  std::string unit;
  bool haveTotal = false, haveAvail = false;
  // Each entry reads as name, number and unit, e.g. "MemTotal: 16384000 kB", which becomes
  // 16384000 × 1024 bytes.
  while (f >> key >> value >> unit) {
    if (key == "MemTotal:")
      total = value * 1024, haveTotal = true;
    else if (key == "MemAvailable:")
      available = value * 1024, haveAvail = true;
  }
  return haveTotal && haveAvail;
}

std::string OsVersion() {
  struct utsname u;
  // When uname fails, the result is the plain "Linux". Otherwise it is the system name and kernel
  // release, e.g. "Linux 6.1.0-18-amd64".
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

}  // namespace lux::os
