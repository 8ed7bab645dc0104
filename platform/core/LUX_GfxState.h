// State of the graphics side of the platform object (device, render states,
// batch, textures, render targets), owned by LUX_Impl::mGfx.
#pragma once

#include <memory>

#include "platform/gpu/GpuBackend.h"
#include "platform/gpu/Renderer.h"

struct luxGfxState {
  // Makes the device under the renderer; null uses OpenGL in the main window.
  // Tests set a recording fake here.
  static std::unique_ptr<lux::gpu::IGpuBackend> (*sBackendFactory)();

  std::unique_ptr<lux::gpu::IGpuBackend> backend;
  std::unique_ptr<lux::gpu::Renderer> renderer;
};
