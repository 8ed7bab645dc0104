#pragma once
// What the application needs to know about the display before its window
// opens: the monitor's shape, the display modes, the desktop, and the choice of
// the device size for the scaled full-screen mode.

#include <functional>
#include <utility>
#include <vector>

namespace Orrery {

struct SDisplayDescription {
  int desktopWidth = 0, desktopHeight = 0;  // the desktop's size
  int clientWidth = 0, clientHeight = 0;    // the full-screen client area (desktop less panels)
  std::vector<std::pair<int, int>> modes;   // the display modes, in the system's order
  int nativeWidth = 0, nativeHeight = 0;    // the monitor's native resolution; 0 when unknown
};

// The running system's display (SDL's first display and the monitor's EDID),
// or what a test installed. An empty function restores the system's.
SDisplayDescription GetDisplayDescription();
void SetDisplayDescriptionSource(std::function<SDisplayDescription()> source);

// The monitor's width / height: from its native resolution, else from the
// largest display mode; 0 when neither gives a size.
float GetMonitorAspect();

// The display mode for the scaled full-screen mode, chosen to match the
// monitor's shape (see the comparison in the source). The outputs stay as
// they are when the monitor's shape is unknown.
void ChooseDeviceSize(float logicalWidth, float logicalHeight, float& deviceWidth, float& deviceHeight,
                      bool preferAspect);

// Whether the display lists a mode of exactly that size (sizes cut to integers).
bool IsDisplayModeSupported(float width, float height);

// width / height > 1.34.
bool IsWideAspectRatio(float width, float height);

}  // namespace Orrery
