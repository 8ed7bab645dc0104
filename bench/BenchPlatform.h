// The platform the benchmarks draw with: an offscreen 1024 x 768 window, no
// sound. A benchmark that counts draw calls installs its device factory first.
#pragma once

#include <cstdlib>

#include "platform/core/LUX_Impl.h"

// The started platform (one reference held), or null when it cannot start.
inline LUX* StartBenchPlatform() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  LUX* l = LUX_Impl::AcquireInstance();
  l->System_SetValue(ScreenWidth, 1024);
  l->System_SetValue(ScreenHeight, 768);
  l->System_SetFlag(Windowed, true);
  l->System_SetFlag(UseSound, false);
  return l->System_Initiate() ? l : nullptr;
}
