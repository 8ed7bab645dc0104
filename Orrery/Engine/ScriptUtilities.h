#pragma once
// Utilities behind a few script functions: entity movement along a cubic Bézier
// curve, the opaque-pixel test of a sprite's picture, and the list of tools found
// in a folder of tool folders.

#include <string>
#include <vector>

#include "platform/core/luxTypes.h"

class luxSprite;
namespace SOLVFramework {
class CAnimationEffector;
class CEntity;
}  // namespace SOLVFramework

namespace Orrery {

// A tool and the paths of its icons (Windows form: parts joined by '\').
struct SToolInfo {
  std::string toolName;        // the tool folder's name without its last extension
  std::string toolInvPath;     // inventory icon
  std::string toolWindowPath;  // window icon
  std::string emptyIconPath;
  std::string fifthIconPath;   // only the five-name form fills it
  std::string grayIconPath;    // the inventory icon when the folder has no grey icon
  std::string shadowIconPath;  // the grey icon when the folder has no shadow
};
using ToolInfoList = std::vector<SToolInfo>;

// Fills the x and y key tracks of the effector with steps + 1 samples of the
// curve from `start` (leaving towards `startControl`) to `end` (arriving from
// `endControl`), at start time, start time + duration / steps, ..., start time +
// duration. Keys at times the effector already has are replaced; its other
// tracks are untouched. A negative step count, or one above kMaxSplineSteps,
// sets nothing and returns false.
constexpr int kMaxSplineSteps = 10000;
bool MakePositionKeysBySpline(SOLVFramework::CAnimationEffector& effector, const luxVector& start,
                              const luxVector& startControl, const luxVector& end, const luxVector& endControl,
                              int steps, float duration, float startTime);

// Whether the sprite's picture is opaque (alpha not 0) at (x, y), relative to the
// hot spot, in the sprite's own pixels. A flipped sprite is tested as it is
// drawn (mirrored). Reads the alpha kept in memory when the texture was loaded:
// false for textures without that copy and for points outside the sprite.
bool TestSpritePoint(const luxSprite& sprite, float x, float y);

// A screen point in the sprite's pixels (from the top-left corner of its source
// rectangle), through the entity's screen position, angle and scale.
luxVector ScreenToSpriteLocal(const SOLVFramework::CEntity& entity, const luxSprite& sprite, const luxVector& point);
// Whether a screen point hits the opaque part of the sprite as the entity draws
// it (position, angle, scale and flips). False at a scale of 0.
bool TestSpritePointImpl(const SOLVFramework::CEntity& entity, const luxSprite& sprite, const luxVector& point);
// The alpha test of one texel of the sprite's texture (picture coordinates,
// wrapped into the picture's size).
bool SampleTextureAlpha(const luxSprite& sprite, const luxVector& texel);
// The same screen-point test measured from the sprite's source position (the
// top-left corner of its source rectangle) as the picture holds it, flips
// ignored: only the point is checked against the sprite's size, and the texel
// is wrapped into the picture (a source rectangle beyond the picture samples
// it again from its start). False at a scale of 0.
bool TestSpritePointAtSource(const SOLVFramework::CEntity& entity, const luxSprite& sprite, const luxVector& point);
// The texel under the sprite's first (top-left) corner as drawn, from its
// texture coordinates: the source rectangle's top-left corner, or its right
// (bottom) edge when the sprite is flipped in x (y); then the sprite's width
// and height.
void GetSpriteTexelRect(const luxSprite& sprite, float& x, float& y, float& width, float& height);

// The tools in the subfolders of `folder`: each subfolder holding an inventory
// and a window icon gives one record. A file is an icon of a kind when its name
// without extension ends with that kind's key, ignoring case ("InvIcon.png" and
// "HammerInvIcon.png" are both inventory icons); the keys are tried in the
// order inventory, "InvGrayIcon", "InvShadowIcon", window, "EmptyIcon". The
// list is kept for the rest of the run under the folder text exactly as given;
// later calls return the same list without reading the disk. A folder that
// is missing or cannot be read (or a tool folder in it that cannot be) throws
// FileFunctionError ("ParseToolsDirectory: <folder>: <reason>", a script
// error) and caches nothing.
ToolInfoList& ParseToolsDirectory(const std::string& folder, const std::string& inventoryIcon = "InvIcon",
                                  const std::string& windowIcon = "WndIcon");
// The form with all four icon names (its own cache; no grey or shadow icons).
ToolInfoList& ParseToolsDirectory(const std::string& folder, const std::string& inventoryIcon,
                                  const std::string& windowIcon, const std::string& emptyIcon,
                                  const std::string& fifthIcon);

}  // namespace Orrery
