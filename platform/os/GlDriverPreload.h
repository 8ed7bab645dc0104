// Loading the GL driver while the program does the rest of its start.
#pragma once

namespace lux::os {

// Loading a GL driver is the longest single step of a start: for Mesa's software
// driver its library and LLVM, some 130 MB of code whose relocation alone takes
// thousands of page faults (80-100 ms on a virtual machine). SDL does it on the
// main thread inside the window's creation, after its video start.
// StartGlDriverPreload has a worker open a connection of its own to the X server
// and ask the GL library about that display, which makes the library choose the
// same vendor and driver the window will get and load them, while the main thread
// starts SDL's video (talking to the X server and the session bus), reads the
// settings and opens the audio device; the window's creation then finds the
// driver loaded. (The dynamic loader lets one thread load at a time: anything on
// the main thread that loads a library or looks up a symbol meanwhile waits.)
//
// Only under X (SDL's video driver unset or "x11", and a display named): other
// window systems and the headless drivers load nothing here. Call after
// RequestThreadedGlDriver (the driver reads the environment as it starts), before
// SDL's video starts, and before anything else in the process talks to the X
// server (it makes Xlib thread-safe). Once a process; later calls do nothing.
void StartGlDriverPreload();

// The window's own GL context holds the driver now: the worker closes its
// connection (the driver stays loaded for the window) and ends. Does not wait.
void ReleaseGlDriverPreload();

// Releases the driver and waits until the worker has ended (call before the
// video subsystem ends, so that nothing of the driver runs on the worker while
// the process tears it down). Returns at once when no worker was started.
void FinishGlDriverPreload();

// True while a started worker is still loading the driver: a thread that will
// wait for the driver anyway may use the time.
bool GlDriverLoading();

// Whether a worker was started, whether its connection loaded the driver, and
// whether it has ended: for the platform log and tests.
struct GlDriverPreloadState {
  bool started = false;
  bool loaded = false;
  bool ended = false;
};
GlDriverPreloadState GlDriverPreloadStatus();

// The decision, given SDL's video driver variable and the X display variable
// (null when unset).
bool ShouldPreloadGlDriver(const char* videoDriver, const char* display);

}  // namespace lux::os
