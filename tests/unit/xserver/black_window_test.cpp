// The game's window under a real X server is black before the graphics device
// exists (nothing has drawn into it yet), both on its own and as the child of
// another program's window, and not what the screen or the parent showed there.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/os/Window.h"
#include "support/XServer.h"

namespace {

constexpr unsigned long kGreen = 0x00A000;

// The pixels of a shown window that are not black.
int NonBlackPixels(Display* d, ::Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return -1;
  XImage* image =
      XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return -1;
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) count += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return count;
}

}  // namespace

TEST(BlackWindow, BeforeTheDeviceOnItsOwnAndInsideAParent) {
  if (!testsupport::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb missing";
  testsupport::Xserver x;
  ASSERT_TRUE(x.StartForSdl("640x480x24"));

  Display* d = XOpenDisplay(x.display.c_str());
  ASSERT_NE(nullptr, d);
  // A green screen, and a green window of another program.
  const ::Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, kGreen);
  XClearWindow(d, root);
  XSetWindowAttributes attributes;
  attributes.background_pixel = kGreen;
  const ::Window parent = XCreateWindow(d, root, 300, 200, 320, 240, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel, &attributes);
  XMapWindow(d, parent);
  XSync(d, False);

  struct Case {
    const char* what;
    unsigned long parent;
  } cases[] = {{"a window of its own", 0}, {"a child of another program's window", parent}};
  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<lux::os::Window> window =
        lux::os::Window::Create("black-window-test", 200, 150, lux::os::WindowMode::Windowed, error, c.parent);
    ASSERT_TRUE(window) << c.what << ": " << error;
    window->Show();  // returns once the window is shown
    ::Window shown = 0;
    if (c.parent) {
      ::Window rootReturn, parentReturn, *children = nullptr;
      unsigned n = 0;
      ASSERT_TRUE(XQueryTree(d, c.parent, &rootReturn, &parentReturn, &children, &n));
      ASSERT_EQ(1u, n) << c.what;
      shown = children[0];
      XFree(children);
    } else {
      SDL_SysWMinfo info;  // (only for the window's id)
      SDL_VERSION(&info.version);
      ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->Native()), &info));
      shown = info.info.x11.window;
    }
    EXPECT_EQ(0, NonBlackPixels(d, shown)) << c.what;
  }
  XCloseDisplay(d);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
