/*
 * Describes the display, either from the system or from a source a test installed, and picks the
 * device size for the scaled full-screen mode. ChooseDeviceSize first takes the monitor's shape,
 * from its native resolution or else from the modes, and inverts it for a portrait desktop. It
 * then scores every mode as an SCandidate and keeps the best one. Finally it shrinks a result
 * larger than the desktop. Every call queries the description anew.
 */
#include "Orrery/Engine/DisplayChecks.h"

#include <algorithm>
#include <cmath>

#include "platform/os/SystemInfo.h"
#include "platform/os/Window.h"

namespace Orrery {
namespace {

std::function<SDisplayDescription()>& Source() {
  // Function-local static, shared by every call. It is empty until SetDisplayDescriptionSource
  // installs a source.
  static std::function<SDisplayDescription()> source;
  return source;
}

SDisplayDescription SystemDisplay() {
  SDisplayDescription d;
  lux::os::SDisplayModes modes;
  // On failure, the sizes stay 0 and the mode list stays empty, but the native resolution is still
  // read.
  if (lux::os::DescribeDisplay(modes)) {
    d.desktopWidth = modes.desktopWidth;
    d.desktopHeight = modes.desktopHeight;
    d.clientWidth = modes.usableWidth;
    d.clientHeight = modes.usableHeight;
    d.modes = modes.modes;
  }
  lux::os::ReadMonitorNativeResolution(d.nativeWidth, d.nativeHeight);
  return d;
}

// A display size compared while the device size is chosen.
struct SCandidate {
  float width = 0.0f, height = 0.0f;
  bool preferAspect = true;
  float logicalAspect = 0.0f, monitorAspect = 0.0f;
  float logicalWidth = 0.0f, logicalHeight = 0.0f;

  // A zero-height mode counts the monitor aspect itself as its error instead of dividing by zero.
  float AspectError() const { return height > 0.0f ? std::fabs(monitorAspect - width / height) : monitorAspect; }
  // Signed when the logical screen is at least as wide as the monitor, so the
  // widest mode of the best shape wins there.
  float SizeError() const {
    // With a 1920x1080 logical screen on a 16:9 monitor, 1280x720 scores 640 and 2560x1440 scores
    // -640, so the larger mode wins. When the logical screen is narrower, the height distance
    // counts regardless of sign.
    return logicalAspect >= monitorAspect ? logicalWidth - width : std::fabs(logicalHeight - height);
  }
  // With preferAspect, shape decides first and size breaks ties; otherwise size decides first. A
  // full tie keeps the earlier mode, because only a strictly smaller error wins.
  bool IsBetterThan(const SCandidate& kept) const {
    const float a = AspectError(), ka = kept.AspectError();
    const float s = SizeError(), ks = kept.SizeError();
    if (preferAspect) {
      if (a != ka) return a < ka;
      return s < ks;
    }
    if (s != ks) return s < ks;
    return a < ka;
  }
};

}  // namespace

SDisplayDescription GetDisplayDescription() {
  if (Source()) return Source()();
  return SystemDisplay();
}

void SetDisplayDescriptionSource(std::function<SDisplayDescription()> source) { Source() = std::move(source); }

namespace {

float MonitorAspect(const SDisplayDescription& d) {
  int width = d.nativeWidth, height = d.nativeHeight;
  // Without a native resolution, the shape comes from the modes instead.
  if (width <= 0 || height <= 0) {
    width = height = 0;
    for (const auto& m : d.modes) {
      // A mode replaces the kept one whenever it is larger in either dimension, and its longer
      // side is stored as the width. For example, 800x600 followed by 1920x1080 ends at 1920/1080
      // = 1.78.
      if (m.first > width || m.second > height) {
        width = std::max(m.first, m.second);
        height = std::min(m.first, m.second);
      }
    }
  }
  return height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
}

}  // namespace

float GetMonitorAspect() { return MonitorAspect(GetDisplayDescription()); }

void ChooseDeviceSize(float logicalWidth, float logicalHeight, float& deviceWidth, float& deviceHeight,
                      bool preferAspect) {
  const SDisplayDescription d = GetDisplayDescription();
  float aspect = MonitorAspect(d);
  // Unknown shape: the outputs keep whatever the caller passed in.
  if (aspect < 0.00001f) return;
  // On a portrait desktop a 16:9 monitor compares as 0.5625, which matches tall modes.
  if (d.desktopWidth < d.desktopHeight) aspect = 1.0f / aspect;

  // The starting 0x0 candidate scores the monitor aspect as its shape error. A mode must beat
  // that; if none does, the outputs stay unchanged below.
  SCandidate best;
  best.preferAspect = preferAspect;
  best.logicalAspect = logicalHeight > 0.0f ? logicalWidth / logicalHeight : 0.0f;
  best.monitorAspect = aspect;
  best.logicalWidth = logicalWidth;
  best.logicalHeight = logicalHeight;
  for (const auto& m : d.modes) {
    // The copy carries the shared comparison settings; only the size differs.
    SCandidate c = best;
    c.width = static_cast<float>(m.first);
    c.height = static_cast<float>(m.second);
    if (c.IsBetterThan(best)) best = c;
  }
  if (best.width <= 0.0f || best.height <= 0.0f) return;  // no display mode to choose from
  deviceWidth = best.width;
  deviceHeight = best.height;

  // A mode larger than the desktop of the same kind (both wide or both not)
  // gives way to the desktop's size.
  if (d.desktopWidth > 0 && d.desktopHeight > 0) {
    const bool chosenWide = IsWideAspectRatio(best.width, best.height);
    const bool desktopWide = IsWideAspectRatio(static_cast<float>(d.desktopWidth), static_cast<float>(d.desktopHeight));
    const double chosenPixels = static_cast<double>(best.width) * best.height;
    const double desktopPixels = static_cast<double>(d.desktopWidth) * d.desktopHeight;
    // A desktop of 1920x1080 turns a chosen 2560x1440 into 1920x1080. A 1280x1024 desktop, which
    // is not wide, keeps a chosen 1920x1080.
    if (chosenWide == desktopWide && chosenPixels > desktopPixels) {
      deviceWidth = static_cast<float>(d.desktopWidth);
      deviceHeight = static_cast<float>(d.desktopHeight);
    }
  }
}

bool IsDisplayModeSupported(float width, float height) {
  // Rejects negative values, NaN (every comparison is false) and huge values before the
  // float-to-int conversion.
  if (!(width >= 0.0f && height >= 0.0f && width < 1e6f && height < 1e6f)) return false;
  // Sizes are truncated, so 1920.9 is looked up as 1920.
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  for (const auto& m : GetDisplayDescription().modes)
    if (m.first == w && m.second == h) return true;
  return false;
}

// 4:3 (1.333) is not wide; 16:10 (1.6) is. Zero or negative height is never wide.
bool IsWideAspectRatio(float width, float height) { return height > 0.0f && width / height > 1.34f; }

}  // namespace Orrery
