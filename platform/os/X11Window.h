// The X11 side of the game's window, for what SDL does not offer: a window
// that is black before anything is drawn into it, and a window that lives
// inside another program's window (its parent), following the parent's size.
// Xlib is taken at run time from the library SDL's X11 driver loads; under any
// other video driver these do nothing (black painting) or fail (a parent).
#pragma once

#include <memory>
#include <string>

namespace lux::os {

// Has the window system fill the window with black wherever nothing has been
// drawn: before the graphics device's first frame, and where a resize uncovers
// new area. Nothing under other window systems (a new window there shows nothing
// until its first frame).
void PaintBackgroundBlack(void* sdlWindow);

// The link of a child window to its parent: made before the child is shown.
class CParentLink {
 public:
  // Makes the SDL window (not yet shown) a child of the X window `parent` at
  // (0, 0), and watches the parent's size. Null with the reason when the video
  // driver is not X11, Xlib cannot be used, or the parent does not exist.
  static std::unique_ptr<CParentLink> Attach(void* sdlWindow, unsigned long parent, std::string& error);
  ~CParentLink();
  CParentLink(const CParentLink&) = delete;
  CParentLink& operator=(const CParentLink&) = delete;

  // Takes the parent's events (never waits): when the parent's size changed,
  // the child is given the same size (the window system then reports the
  // child's new size like any resize).
  void Follow();

 private:
  CParentLink() = default;
  void* mWatch = nullptr;       // a display connection of its own (Display*)
  unsigned long mParent = 0;    // the parent's X window
  unsigned long mChild = 0;     // the child's X window
  int mWidth = 0, mHeight = 0;  // the parent's last known size
};

}  // namespace lux::os
