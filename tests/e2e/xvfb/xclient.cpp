// A small X client for the end-to-end test under Xvfb: finds the game's window
// by its title, reads its pixels, saves a screenshot and asks the window to close
// the way a window manager's close button does (WM_DELETE_WINDOW).
//
//   lumaris-xclient find TITLE TIMEOUT_S           prints the window id
//   lumaris-xclient probe WIN X Y RRGGBB TOL TIMEOUT_S
//                                                  waits until the pixel matches
//   lumaris-xclient shot WIN FILE.bmp              saves the window's picture
//   lumaris-xclient close WIN                      sends WM_DELETE_WINDOW
//   lumaris-xclient window TITLE W H RRGGBB        makes a window of that colour,
//                                                  prints its id once it is shown and
//                                                  keeps it until killed (or stdin ends)
//   lumaris-xclient resize WIN W H                 resizes a window
//   lumaris-xclient child WIN TIMEOUT_S            waits for a shown child window of
//                                                  WIN and prints its id
//   lumaris-xclient geometry WIN                   prints WxH+X+Y (in its parent)
//   lumaris-xclient icon WIN X Y                   prints the size of the window's
//                                                  icon (_NET_WM_ICON) and its pixel
//                                                  (X, Y) as WxH AARRGGBB
// Exit code 0 on success, 1 otherwise.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string WindowTitle(Display* d, Window w) {
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    title.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

Window FindByTitle(Display* d, Window w, const std::string& title) {
  if (WindowTitle(d, w).find(title) != std::string::npos) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindByTitle(d, children[i], title);
  if (children) XFree(children);
  return found;
}

bool Grab(Display* d, Window w, int& width, int& height, std::vector<unsigned>& rgb) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  width = a.width;
  height = a.height;
  rgb.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rgb[static_cast<size_t>(y) * width + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  return true;
}

// One pixel of a shown window (reads that pixel only).
bool PixelAt(Display* d, Window w, int x, int y, unsigned& rgb) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || x < 0 || y < 0 || x >= a.width || y >= a.height)
    return false;
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  rgb = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return true;
}

bool WriteBmp(const std::string& path, int w, int h, const std::vector<unsigned>& rgb) {
  const int stride = (w * 3 + 3) & ~3;
  const unsigned size = 54 + stride * h;
  std::vector<unsigned char> f(size, 0);
  auto put32 = [&](int o, unsigned v) {
    for (int i = 0; i < 4; ++i) f[o + i] = (v >> (8 * i)) & 0xFF;
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned p = rgb[static_cast<size_t>(h - 1 - y) * w + x];
      unsigned char* o = &f[54 + y * stride + x * 3];
      o[0] = p & 0xFF;
      o[1] = (p >> 8) & 0xFF;
      o[2] = (p >> 16) & 0xFF;
    }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<char*>(f.data()), f.size());
  return static_cast<bool>(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: lumaris-xclient find TITLE TIMEOUT | probe WIN X Y RRGGBB TOL TIMEOUT | shot WIN FILE | "
               "close WIN | window TITLE W H RRGGBB | resize WIN W H | child WIN TIMEOUT | geometry WIN | "
               "icon WIN X Y\n");
  return 1;
}

// A top-level window filled with one colour, kept open while this process runs.
int MakeWindow(Display* d, const char* title, int width, int height, unsigned long rgb) {
  const int screen = DefaultScreen(d);
  XSetWindowAttributes a;
  a.background_pixel = rgb;  // a 24-bit TrueColor screen: the pixel is the colour
  a.event_mask = StructureNotifyMask;
  const Window w =
      XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  XStoreName(d, w, title);
  XMapWindow(d, w);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify && ev.xmap.window == w) break;
  }
  std::printf("%lu\n", static_cast<unsigned long>(w));
  std::fflush(stdout);
  // Serve the connection (the window lives as long as it) until stdin ends.
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
  for (;;) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
    }
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char c;
      if (read(0, &c, 1) <= 0) break;
    }
  }
  XCloseDisplay(d);
  return 0;
}

Window ShownChild(Display* d, Window w) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "lumaris-xclient: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(&IgnoreErrors);
  const std::string cmd = argv[1];
  if (cmd == "find" && argc >= 4) {
    const double timeout = std::atof(argv[3]);
    for (double t = 0; t <= timeout; t += 0.1) {
      Window w = FindByTitle(d, DefaultRootWindow(d), argv[2]);
      if (w) {
        std::printf("%lu\n", static_cast<unsigned long>(w));
        return 0;
      }
      usleep(100000);
    }
    std::fprintf(stderr, "lumaris-xclient: no window titled \"%s\"\n", argv[2]);
    return 1;
  }
  if (cmd == "window" && argc >= 6)
    return MakeWindow(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::strtoul(argv[5], nullptr, 16));
  const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  if (cmd == "resize" && argc >= 5) {
    XResizeWindow(d, w, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
    XSync(d, False);
    return 0;
  }
  if (cmd == "child" && argc >= 4) {
    const double timeout = std::atof(argv[3]);
    for (double t = 0; t <= timeout; t += 0.1) {
      if (Window c = ShownChild(d, w)) {
        std::printf("%lu\n", static_cast<unsigned long>(c));
        return 0;
      }
      usleep(100000);
    }
    std::fprintf(stderr, "lumaris-xclient: window %lu has no shown child\n", static_cast<unsigned long>(w));
    return 1;
  }
  if (cmd == "geometry") {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    std::printf("%dx%d+%d+%d\n", a.width, a.height, a.x, a.y);
    return 0;
  }
  if (cmd == "icon" && argc >= 5) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
    if (XGetWindowProperty(d, w, icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &n, &after, &data) != Success ||
        !data || format != 32 || n < 2) {
      if (data) XFree(data);
      std::fprintf(stderr, "lumaris-xclient: window %lu has no icon\n", static_cast<unsigned long>(w));
      return 1;
    }
    // Format 32 arrives as longs: width, height, then the pixels row by row.
    const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
    const unsigned long width = v[0], height = v[1];
    const unsigned long x = std::strtoul(argv[3], nullptr, 10), y = std::strtoul(argv[4], nullptr, 10);
    const bool inside = x < width && y < height && 2 + y * width + x < n;
    std::printf("%lux%lu %08lX\n", width, height, inside ? (v[2 + y * width + x] & 0xFFFFFFFFul) : 0ul);
    XFree(data);
    return inside ? 0 : 1;
  }
  if (cmd == "probe" && argc >= 8) {
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const unsigned want = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 16));
    const int tol = std::atoi(argv[6]);
    const double timeout = std::atof(argv[7]);
    unsigned got = 0;
    for (double t = 0; t <= timeout; t += 0.1) {
      if (PixelAt(d, w, x, y, got)) {
        bool ok = true;
        for (int s : {16, 8, 0}) ok = ok && std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) <= tol;
        if (ok) return 0;
      }
      usleep(100000);
    }
    std::fprintf(stderr, "lumaris-xclient: pixel (%d, %d) is %06X, expected %06X\n", x, y, got, want);
    return 1;
  }
  if (cmd == "shot" && argc >= 4) {
    int width = 0, height = 0;
    std::vector<unsigned> rgb;
    if (!Grab(d, w, width, height, rgb)) return 1;
    std::printf("%dx%d\n", width, height);
    return WriteBmp(argv[3], width, height, rgb) ? 0 : 1;
  }
  if (cmd == "close") {
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status s = XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    return s ? 0 : 1;
  }
  return Usage();
}
