#pragma once
// A platform object whose graphics device is made by `factory` (a recording
// device, see RecordingGpuBackend.h), windowed at width x height on SDL's
// offscreen driver, without sound; not yet initiated. Release it with
// ReleaseRef, then set luxGfxState::sBackendFactory back to null.

#include <cstdlib>
#include <memory>

#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"

namespace lux::test {

inline LUX_Impl* MakeRecordingPlatform(std::unique_ptr<lux::gpu::IGpuBackend> (*factory)(), int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  luxGfxState::sBackendFactory = factory;
  auto* lux = static_cast<LUX_Impl*>(CreateLuxInterface(LUX_INTERFACE_VERSION));
  lux->System_SetFlag(Windowed, true);
  lux->System_SetFlag(UseSound, false);
  lux->System_SetValue(ScreenWidth, width);
  lux->System_SetValue(ScreenHeight, height);
  return lux;
}

}  // namespace lux::test
