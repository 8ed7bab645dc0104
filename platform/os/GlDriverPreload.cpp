#include "platform/os/GlDriverPreload.h"

#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/SharedLibrary.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/Threads.h"

namespace lux::os {

namespace {

// What the worker uses of Xlib and of the GL library, taken at run time: the
// engine itself links neither (SDL loads them for the window).
using XDisplay = void;
struct XFunctions : CLibraryFunctions {
  int (*initThreads)() = nullptr;
  XDisplay* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(XDisplay*) = nullptr;
  int (*defaultScreen)(XDisplay*) = nullptr;
  XFunctions() : CLibraryFunctions("libX11.so.6") {
    Take(initThreads, "XInitThreads");
    Take(openDisplay, "XOpenDisplay");
    Take(closeDisplay, "XCloseDisplay");
    Take(defaultScreen, "XDefaultScreen");
  }
};
struct GlxFunctions : CLibraryFunctions {
  const char* (*queryExtensionsString)(XDisplay*, int) = nullptr;
  GlxFunctions() : CLibraryFunctions("libGL.so.1") { Take(queryExtensionsString, "glXQueryExtensionsString"); }
};

// Never destroyed: the worker is detached, and a process that ends without
// having made its window (an early failure) leaves it waiting here. `loading`
// is read by the main thread while it waits for the driver.
struct Preload {
  std::mutex mutex;
  std::condition_variable changed;
  bool tried = false, started = false, loaded = false, released = false, ended = false;
  std::atomic<bool> loading{false};
};
Preload& State() {
  static Preload* state = new Preload;
  return *state;
}

void Work(XFunctions* x) {
  Preload& s = State();
  XDisplay* display = x->openDisplay(nullptr);
  bool loaded = false;
  if (display) {
    // The first GLX question about a display makes the GL library choose the
    // display's vendor and driver and load it.
    static GlxFunctions glx;
    loaded = glx.Ready() && glx.queryExtensionsString(display, x->defaultScreen(display)) != nullptr;
    MarkStartup("GL driver loaded ahead (worker)");
  }
  s.loading = false;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.loaded = loaded;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return s.released; });
  lock.unlock();
  // The driver's screen for this connection goes with it; the library stays
  // loaded while the window's connection uses it.
  if (display) x->closeDisplay(display);
  lock.lock();
  s.ended = true;
  s.changed.notify_all();
}

}  // namespace

bool ShouldPreloadGlDriver(const char* videoDriver, const char* display) {
  if (display == nullptr || *display == '\0') return false;
  return videoDriver == nullptr || *videoDriver == '\0' || strcasecmp(videoDriver, "x11") == 0;
}

void StartGlDriverPreload() {
  Preload& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.tried) return;
  s.tried = true;
  if (!ShouldPreloadGlDriver(getenv("SDL_VIDEODRIVER"), getenv("DISPLAY"))) return;
  static XFunctions x;
  if (!x.Ready()) return;
  // Two threads talk to the X server (each on its connection) from here on.
  if (x.initThreads() == 0) return;
  // Without a thread (none to be had) the window's creation loads the driver
  // itself, as it does where nothing is loaded ahead.
  std::thread worker;
  s.loading = true;
  if (!StartThread("GL driver", "it is loaded when the window is made", worker, [] { Work(&x); })) {
    s.loading = false;
    return;
  }
  s.started = true;
  worker.detach();
}

void ReleaseGlDriverPreload() {
  Preload& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.released = true;
  s.changed.notify_all();
}

void FinishGlDriverPreload() {
  Preload& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.released = true;
  s.changed.notify_all();
  if (s.started) s.changed.wait(lock, [&] { return s.ended; });
}

bool GlDriverLoading() { return State().loading.load(); }

GlDriverPreloadState GlDriverPreloadStatus() {
  Preload& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return {s.started, s.loaded, s.ended};
}

}  // namespace lux::os
