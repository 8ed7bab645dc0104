#include "platform/os/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/os/SharedLibrary.h"

namespace lux::os {

namespace {

// What is used of Xlib, taken at run time from the library SDL's X11 driver has
// loaded: the engine does not link it.
struct XlibFunctions : CLibraryFunctions {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XPending) pending = nullptr;
  decltype(&XNextEvent) nextEvent = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XSetWindowBackground) setWindowBackground = nullptr;
  decltype(&XSelectInput) selectInput = nullptr;
  decltype(&XReparentWindow) reparentWindow = nullptr;
  decltype(&XResizeWindow) resizeWindow = nullptr;
  XlibFunctions() : CLibraryFunctions("libX11.so.6") {
    Take(openDisplay, "XOpenDisplay");
    Take(closeDisplay, "XCloseDisplay");
    Take(sync, "XSync");
    Take(flush, "XFlush");
    Take(pending, "XPending");
    Take(nextEvent, "XNextEvent");
    Take(setErrorHandler, "XSetErrorHandler");
    Take(getWindowAttributes, "XGetWindowAttributes");
    Take(setWindowBackground, "XSetWindowBackground");
    Take(selectInput, "XSelectInput");
    Take(reparentWindow, "XReparentWindow");
    Take(resizeWindow, "XResizeWindow");
  }
};

// Made on first use and kept for the run (its functions are used until the end).
XlibFunctions& Xlib() {
  static XlibFunctions* x = new XlibFunctions;
  return *x;
}

// The X connection and window behind an SDL window; false under any other
// video driver.
bool X11Handles(void* sdlWindow, Display*& display, ::Window& window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  display = info.info.x11.display;
  window = info.info.x11.window;
  return true;
}

// Counts the X errors of the requests made on one connection while it lives,
// instead of Xlib's default handling, which ends the process (a parent window
// that does not exist, or no longer does, is such an error).
class ErrorTrap {
 public:
  ErrorTrap(XlibFunctions& x, Display* display) : mX(x), mDisplay(display) {
    mX.sync(mDisplay, False);
    sErrors = 0;
    mPrevious = mX.setErrorHandler(&Count);
  }
  ~ErrorTrap() {
    mX.sync(mDisplay, False);
    mX.setErrorHandler(mPrevious);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits until the server has answered every request so far: true when none failed.
  bool Ok() {
    mX.sync(mDisplay, False);
    return sErrors == 0;
  }

 private:
  static int Count(Display*, XErrorEvent*) {
    ++sErrors;
    return 0;
  }
  static int sErrors;
  XlibFunctions& mX;
  Display* mDisplay;
  XErrorHandler mPrevious = nullptr;
};
int ErrorTrap::sErrors = 0;

}  // namespace

void PaintBackgroundBlack(void* sdlWindow) {
  Display* display = nullptr;
  ::Window window = 0;
  if (!X11Handles(sdlWindow, display, window) || !Xlib().Ready()) return;
  // Pixel 0 is black in the true-colour visuals of GL windows.
  Xlib().setWindowBackground(display, window, 0);
  Xlib().flush(display);
}

std::unique_ptr<CParentLink> CParentLink::Attach(void* sdlWindow, unsigned long parent, std::string& error) {
  Display* display = nullptr;
  ::Window child = 0;
  if (!X11Handles(sdlWindow, display, child)) {
    error = "a parent window needs the X11 video driver";
    return nullptr;
  }
  XlibFunctions& x = Xlib();
  if (!x.Ready()) {
    error = "Xlib cannot be used: " + x.Error();
    return nullptr;
  }
  // A connection of its own: the parent's events are not SDL's, and its errors
  // are trapped without touching SDL's connection.
  Display* watch = x.openDisplay(DisplayString(display));
  if (!watch) {
    error = "cannot open a second connection to the X display";
    return nullptr;
  }
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", parent);
  XWindowAttributes a{};
  bool placed = false;
  {
    ErrorTrap trap(x, watch);
    if (!x.getWindowAttributes(watch, parent, &a) || !trap.Ok()) {
      error = std::string("the parent window ") + id + " does not exist";
    } else {
      x.selectInput(watch, parent, StructureNotifyMask);
      // Before SDL maps it: the window is shown inside its parent, never on its own.
      x.reparentWindow(watch, child, parent, 0, 0);
      placed = trap.Ok();
      if (!placed) error = std::string("the window could not be placed in the parent window ") + id;
    }
  }
  if (!placed) {
    x.closeDisplay(watch);
    return nullptr;
  }
  std::unique_ptr<CParentLink> link(new CParentLink());
  link->mWatch = watch;
  link->mParent = parent;
  link->mChild = child;
  link->mWidth = a.width;
  link->mHeight = a.height;
  return link;
}

CParentLink::~CParentLink() {
  if (mWatch) Xlib().closeDisplay(static_cast<Display*>(mWatch));
}

void CParentLink::Follow() {
  XlibFunctions& x = Xlib();
  Display* watch = static_cast<Display*>(mWatch);
  int width = mWidth, height = mHeight;
  while (x.pending(watch) > 0) {
    XEvent ev;
    x.nextEvent(watch, &ev);
    if (ev.type == ConfigureNotify && ev.xconfigure.window == mParent) {
      width = ev.xconfigure.width;
      height = ev.xconfigure.height;
    }
  }
  if (width == mWidth && height == mHeight) return;
  mWidth = width;
  mHeight = height;
  ErrorTrap trap(x, watch);  // the parent may be going away meanwhile
  x.resizeWindow(watch, mChild, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

}  // namespace lux::os
