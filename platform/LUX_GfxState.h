// State of the graphics side of the platform object (device, render states,
// batch, textures, render targets), owned by LUX_Impl::mGfx.
#pragma once

struct luxGfxState {
};
