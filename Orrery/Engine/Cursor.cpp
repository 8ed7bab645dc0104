/*
 * Maps a cursor name to a window-system cursor and to a playing animation from the resource
 * script, then advances and draws that animation according to the display mode. Make sets all of
 * the cursor's state. Update and Draw only use the animation that Make found, and both do nothing
 * when there is none.
 */
#include "Orrery/Engine/Cursor.h"

#include <cstring>

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Engine.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/os/Window.h"
#include "platform/resources/luxScriptResources.h"

namespace Orrery {
namespace {

// The system cursor of each named cursor; other names show the arrow. The
// door cursors point the way with the window system's resize arrows.
lux::os::SystemCursor SystemCursorFor(const std::string& name) {
  using lux::os::SystemCursor;
  static const struct {
    const char* name;
    SystemCursor cursor;
  } kNamed[] = {
      {"CursorEmpty", SystemCursor::Blank},          {"CursorActive", SystemCursor::Hand},
      {"CursorGlass", SystemCursor::Crosshair},      {"CursorDefault", SystemCursor::Arrow},
      {"CursorDoorLeft", SystemCursor::SizeWE},      {"CursorDoorRight", SystemCursor::SizeWE},
      {"CursorDoorUp", SystemCursor::SizeNS},        {"CursorDoorDown", SystemCursor::SizeNS},
      {"CursorDoorRightUp", SystemCursor::SizeNESW}, {"CursorDoorRightDown", SystemCursor::SizeNWSE},
      {"CursorDoorLeftUp", SystemCursor::SizeNWSE},  {"CursorDoorLeftDown", SystemCursor::SizeNESW},
  };
  // Exact, case-sensitive comparison against the twelve listed names.
  for (const auto& n : kNamed)
    if (name == n.name) return n.cursor;
  return SystemCursor::Arrow;
}

}  // namespace

// Until Make is called, the cursor has no name and no animation, and it shows the system arrow.
CCursor::CCursor() : mSystemCursor(lux::os::GetSystemCursor(lux::os::SystemCursor::Arrow)) {}

void CCursor::Make(const std::string& name) {
  mName = name;
  // Cleared first, so a name without an animation (or with no engine or resources) drops the
  // picture from an earlier Make.
  mAnimation = nullptr;
  SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
  if (luxScriptResources* resources = engine ? engine->GetResourceScriptManager() : nullptr)
    mAnimation = resources->FindAnimation(name);
  if (mAnimation) {
    mAnimation->Play();
  } else {
    CGameLog::Instance().Warning("Cursor " + name +
                                 " has no animation: no cursor picture is drawn (the system arrow shows instead).");
  }
  mSystemCursor = lux::os::GetSystemCursor(SystemCursorFor(name));
  // Only "CursorDefault" switches the small picture off, and nothing here switches it back on.
  // After it, later names draw nothing in mode 4.
  if (name == "CursorDefault") mPictureBesideArrow = false;
}

void CCursor::Update(float dt) {
  if (mAnimation && mAnimation->IsPlaying()) mAnimation->Advance(dt);
}

void CCursor::Draw(int mode, float x, float y) {
  if (!mAnimation) return;
  if (mode == CURSOR_CUSTOM) {
    mAnimation->DrawAt(x, y);
  } else if (mode == CURSOR_ARROW_PICTURE && mPictureBesideArrow) {
    // The picture sits 20 right and 15 down from the mouse, at 70% scale and unrotated, beside the
    // arrow's tip. Modes 0, 2 and 3 draw nothing.
    mAnimation->DrawTransformed(x + 20.0f, y + 15.0f, 0.0f, 0.7f, 0.7f);
  }
}

}  // namespace Orrery
