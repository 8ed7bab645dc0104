#pragma once
// The game's mouse pointer: an animated picture from the resource script drawn
// by the game, or a cursor of the window system, or both (see the display modes
// of CApplication::SetCursorMode).

#include <string>

class luxAnimation;

namespace Orrery {

// Cursor display modes; scripts pass the numbers.
enum ECursorDisplayMode : int {
  CURSOR_HIDDEN = 0,         // no cursor at all
  CURSOR_CUSTOM = 1,         // the picture at the mouse, the system cursor hidden
  CURSOR_ARROW = 2,          // the system arrow
  CURSOR_SYSTEM = 3,         // the cursor's own system cursor
  CURSOR_ARROW_PICTURE = 4,  // the system arrow with the picture drawn small beside it
};

class CCursor {
 public:
  CCursor();

  // Sets the name and takes the resource script's animation of that name
  // (started), and the system cursor that goes with the name. A name with no
  // animation has no picture (a Warning row says so): in mode 1 the system
  // arrow then stays shown.
  void Make(const std::string& name);

  const std::string& GetName() const { return mName; }
  luxAnimation* GetAnimation() const { return mAnimation; }
  void* GetSystemCursor() const { return mSystemCursor; }
  bool IsPictureBesideArrow() const { return mPictureBesideArrow; }

  // Advances the animation while it plays.
  void Update(float dt);
  // Draws the picture for the display mode at the mouse position (x, y).
  void Draw(int mode, float x, float y);

 private:
  bool mPictureBesideArrow = true;
  luxAnimation* mAnimation = nullptr;  // the resource script's; not owned
  void* mSystemCursor = nullptr;       // the window system's; null is the arrow
  std::string mName;
};

}  // namespace Orrery
