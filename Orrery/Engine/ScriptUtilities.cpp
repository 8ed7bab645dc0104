/*
 * Holds script helpers: cubic spline keys for a position effector, pixel hit tests of sprites, and
 * a scan of a tools folder into icon-path records. The hit tests map a screen point through the
 * entity's screen position, angle and scale into the sprite's own pixels. From there they map into
 * a texel of the source rectangle and read its alpha. A zero alpha or an unreadable alpha copy
 * counts as a miss. Each tools folder is read once per overload and the list is then served from a
 * cache.
 */
#include "Orrery/Engine/ScriptUtilities.h"

#include <cmath>
#include <filesystem>
#include <map>

#include "framework/AnimationEffector.h"
#include "framework/Entity.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/FilePath.h"
#include "platform/os/PathResolver.h"
#include "platform/pictures/TextureLoad.h"

namespace Orrery {

bool MakePositionKeysBySpline(SOLVFramework::CAnimationEffector& effector, const luxVector& p0, const luxVector& c0,
                              const luxVector& p1, const luxVector& c1, int steps, float duration, float startTime) {
  // A script's count near the int range made `i <= steps` overflow, and a
  // count in the millions a loop of that many key insertions, each a search
  // of the keys set so far.
  if (steps < 0 || steps > kMaxSplineSteps) return false;
  using SOLVFramework::CAnimationEffector;
  // With 4 steps, keys fall at t = 0, 0.25, 0.5, 0.75 and about 1, each at startTime + t *
  // duration.
  const float step = 1.0f / static_cast<float>(steps);  // 0 steps: one key at t = 0
  float t = 0.0f;
  for (int i = 0; i <= steps; ++i) {
    const float u = 1.0f - t;
    // Cubic Bezier weights in Bernstein form: p0 and p1 are the ends, and c0 and c1 pull the curve
    // between them.
    const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
    const float time = t * duration + startTime;
    effector.SetKey(CAnimationEffector::kTrackX, time, b0 * p0.x + b1 * c0.x + b2 * c1.x + b3 * p1.x);
    effector.SetKey(CAnimationEffector::kTrackY, time, b0 * p0.y + b1 * c0.y + b2 * c1.y + b3 * p1.y);
    t += step;
  }
  return true;
}

namespace {

// The texel of the sprite's picture under a point in the sprite's own pixels
// (from the top-left corner of the quad as drawn), or false when the point is
// outside the sprite. A flipped sprite shows its source rectangle mirrored.
bool SpriteTexel(const luxSprite& sprite, float u, float v, luxVector& texel) {
  const float w = sprite.GetWidth(), h = sprite.GetHeight();
  // Bounds are half-open in the sprite's own size, so u == width is already outside.
  if (!(u >= 0.0f && v >= 0.0f && u < w && v < h)) return false;  // NaN is outside too
  float sx = 0, sy = 0, sw = 0, sh = 0;
  sprite.GetSourceRect(&sx, &sy, &sw, &sh);
  bool flipX = false, flipY = false;
  sprite.GetFlip(&flipX, &flipY);
  // Texel k counted from the left edge is texel (width - 1 - k) when mirrored.
  if (flipX) u = std::ceil(w - u) - 1.0f;
  // For example, width 10 maps u 0 to texel 9 and u 2.5 to texel 7.
  if (flipY) v = std::ceil(h - v) - 1.0f;
  // The quad-local pixel is offset by the source rectangle's origin to give a texture texel.
  texel = luxVector(sx + u, sy + v);
  return true;
}

bool OpaqueAt(HTEXTURE texture, int x, int y) {
  uint8_t alpha = 0;
  // A miss both when the alpha cannot be read and when the texel is fully transparent.
  return GetTextureAlphaAt(texture, x, y, alpha) && alpha != 0;
}

}  // namespace

bool TestSpritePoint(const luxSprite& sprite, float x, float y) {
  luxVector texel;
  // x and y are relative to the hot spot; adding it gives the pixel from the quad's top-left. The
  // texel is truncated, with no wrapping.
  if (!SpriteTexel(sprite, sprite.GetHotX() + x, sprite.GetHotY() + y, texel)) return false;
  return OpaqueAt(sprite.GetTexture(), static_cast<int>(texel.x), static_cast<int>(texel.y));
}

luxVector ScreenToSpriteLocal(const SOLVFramework::CEntity& entity, const luxSprite& sprite, const luxVector& point) {
  // Undoes the entity's placement in reverse order: translation, rotation, scale, then the
  // hot-spot offset. At (100, 100), angle 0, scale 2, hot (8, 8), the point (120, 110) gives (18,
  // 13).
  luxVector d(point.x - entity.GetScrX(), point.y - entity.GetScrY());
  d.Rotate(-entity.GetScrAngle());
  d.x /= entity.GetScrScaleX();
  d.y /= entity.GetScrScaleY();
  return luxVector(d.x + sprite.GetHotX(), d.y + sprite.GetHotY());
}

bool TestSpritePointImpl(const SOLVFramework::CEntity& entity, const luxSprite& sprite, const luxVector& point) {
  // Zero scale is refused before ScreenToSpriteLocal divides by it.
  if (entity.GetScrScaleX() == 0.0f || entity.GetScrScaleY() == 0.0f) return false;
  const luxVector local = ScreenToSpriteLocal(entity, sprite, point);
  luxVector texel;
  if (!SpriteTexel(sprite, local.x, local.y, texel)) return false;
  int width = 0, height = 0;
  if (!GetTextureAlphaSize(sprite.GetTexture(), width, height)) return false;
  float sx = 0, sy = 0, sw = 0, sh = 0;
  sprite.GetSourceRect(&sx, &sy, &sw, &sh);
  // The source rectangle must start inside the alpha copy; a texel past it is then wrapped by
  // SampleTextureAlpha.
  if (!(sx >= 0 && sy >= 0 && sx < width && sy < height)) return false;
  return SampleTextureAlpha(sprite, texel);
}

bool SampleTextureAlpha(const luxSprite& sprite, const luxVector& texel) {
  int width = 0, height = 0;
  // A texture with no readable alpha size, or an empty one, never hits.
  if (!GetTextureAlphaSize(sprite.GetTexture(), width, height) || width <= 0 || height <= 0) return false;
  if (!std::isfinite(texel.x) || !std::isfinite(texel.y)) return false;
  // Truncated, then wrapped into the picture (negative values wrap as well).
  const long long tx = static_cast<long long>(texel.x), ty = static_cast<long long>(texel.y);
  // For width 64, texel -1 becomes 63 and 130 becomes 2.
  const int x = static_cast<int>(((tx % width) + width) % width);
  const int y = static_cast<int>(((ty % height) + height) % height);
  return OpaqueAt(sprite.GetTexture(), x, y);
}

// Like TestSpritePointImpl, but without flip mirroring or the source-origin check: it samples
// source origin plus local pixel directly.
bool TestSpritePointAtSource(const SOLVFramework::CEntity& entity, const luxSprite& sprite, const luxVector& point) {
  if (entity.GetScrScaleX() == 0.0f || entity.GetScrScaleY() == 0.0f) return false;
  const luxVector local = ScreenToSpriteLocal(entity, sprite, point);
  if (!(local.x >= 0.0f && local.y >= 0.0f && local.x < sprite.GetWidth() && local.y < sprite.GetHeight()))
    return false;  // NaN is outside too
  float sx = 0, sy = 0;
  sprite.GetSourceRect(&sx, &sy, nullptr, nullptr);
  return SampleTextureAlpha(sprite, luxVector(sx + local.x, sy + local.y));
}

void GetSpriteTexelRect(const luxSprite& sprite, float& x, float& y, float& width, float& height) {
  float surfaceW = 1, surfaceH = 1;
  sprite.GetTextureSurfaceSize(&surfaceW, &surfaceH);
  // Texture coordinates of the first quad vertex are scaled by the surface size: 0.25 on a
  // 512-wide surface gives x 128.
  x = surfaceW * sprite.Quad().v[0].tx;
  y = surfaceH * sprite.Quad().v[0].ty;
  width = sprite.GetWidth();
  height = sprite.GetHeight();
}

namespace {

// Whether the name ends with the key, ignoring ASCII case ("HammerInvIcon" and
// "invicon" both end with "InvIcon").
bool EndsWithNoCase(const std::string& name, const std::string& key) {
  if (name.size() < key.size()) return false;
  const std::size_t from = name.size() - key.size();
  for (std::size_t i = 0; i < key.size(); ++i) {
    char x = name[from + i], y = key[i];
    // Only ASCII letters are folded; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string JoinWindows(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  // Uses a backslash unless the folder already ends with either separator; an empty folder gives
  // the bare name.
  return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

// One icon name and the record field it fills.
struct SIconSlot {
  // Points at a string that must stay alive for the whole ReadTools call.
  const std::string* name;
  // A pointer to the SToolInfo member that a matching file's path is written into.
  std::string SToolInfo::*field;
};

ToolInfoList ReadTools(const std::string& folder, const std::vector<SIconSlot>& slots, bool fillGreyAndShadow) {
  namespace fs = std::filesystem;
  ToolInfoList list;
  // A folder that is missing or cannot be read (or a tool's folder that
  // cannot be) raises the function's error, naming the folder.
  std::error_code ec;
  fs::directory_iterator it(lux::os::ResolvePath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    // An entry whose type cannot be read is treated as not a folder and skipped.
    if (!entry.is_directory(typeError)) continue;
    const std::string subName = entry.path().filename().string();
    const std::string subPath = JoinWindows(folder, subName);
    SToolInfo tool;
    std::error_code subError;
    fs::directory_iterator file(entry.path(), subError);
    for (; !subError && file != end; file.increment(subError)) {
      if (!file->is_regular_file(typeError)) continue;
      const std::string fileName = file->path().filename().string();
      const std::string stem = ExtractFileName(fileName);
      for (const SIconSlot& slot : slots) {
        // Slots are tried in order and the first match takes the file. A later file matching the
        // same slot overwrites the earlier path, so directory order decides.
        if (EndsWithNoCase(stem, *slot.name)) {
          tool.*slot.field = JoinWindows(subPath, fileName);
          break;
        }
      }
    }
    // A subfolder that fails mid-listing aborts the whole scan; nothing is cached, so a later call
    // retries.
    if (subError) throw FileFunctionError("ParseToolsDirectory", subPath, subError);
    if (fillGreyAndShadow) {
      // The order matters: grey falls back to the inventory icon, and shadow falls back to grey,
      // so both can end up as the inventory icon.
      if (tool.grayIconPath.empty()) tool.grayIconPath = tool.toolInvPath;
      if (tool.shadowIconPath.empty()) tool.shadowIconPath = tool.grayIconPath;
    }
    // Subfolders without both an inventory and a window icon are left out of the list.
    if (!tool.toolInvPath.empty() && !tool.toolWindowPath.empty()) {
      tool.toolName = ExtractFileName(subName);
      list.push_back(tool);
    }
  }
  if (ec) throw FileFunctionError("ParseToolsDirectory", folder, ec);
  return list;
}

}  // namespace

ToolInfoList& ParseToolsDirectory(const std::string& folder, const std::string& inventoryIcon,
                                  const std::string& windowIcon) {
  // Keyed by folder alone: a second call for the same folder returns the first list whatever icon
  // names it passes. Map nodes are stable, so the returned reference stays valid.
  static std::map<std::string, ToolInfoList> cache;  // main thread only
  auto it = cache.find(folder);
  if (it != cache.end()) return it->second;
  // Static, because the slots keep pointers to these names.
  static const std::string kGrey = "InvGrayIcon", kShadow = "InvShadowIcon", kEmpty = "EmptyIcon";
  const std::vector<SIconSlot> slots = {{&inventoryIcon, &SToolInfo::toolInvPath},
                                        {&kGrey, &SToolInfo::grayIconPath},
                                        {&kShadow, &SToolInfo::shadowIconPath},
                                        {&windowIcon, &SToolInfo::toolWindowPath},
                                        {&kEmpty, &SToolInfo::emptyIconPath}};
  return cache.emplace(folder, ReadTools(folder, slots, true)).first->second;
}

ToolInfoList& ParseToolsDirectory(const std::string& folder, const std::string& inventoryIcon,
                                  const std::string& windowIcon, const std::string& emptyIcon,
                                  const std::string& fifthIcon) {
  // A separate cache from the three-name overload, so the same folder can be read once by each,
  // with different slots.
  static std::map<std::string, ToolInfoList> cache;
  auto it = cache.find(folder);
  if (it != cache.end()) return it->second;
  const std::vector<SIconSlot> slots = {{&inventoryIcon, &SToolInfo::toolInvPath},
                                        {&windowIcon, &SToolInfo::toolWindowPath},
                                        {&emptyIcon, &SToolInfo::emptyIconPath},
                                        {&fifthIcon, &SToolInfo::fifthIconPath}};
  // No grey or shadow filling here: those fields stay as the scan left them.
  return cache.emplace(folder, ReadTools(folder, slots, false)).first->second;
}

}  // namespace Orrery
