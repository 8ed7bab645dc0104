// Placeholder definitions of the graphics and files operations of the platform
// object. Each is weak: the real definition (LUX_Gfx*.cpp, LUX_Files*.cpp)
// replaces it at link time. They return the "nothing there" result of each
// operation and never pretend that something worked.
#include <cstdlib>
#include <cstring>

#include "platform/LUX_Impl.h"

#define LUX_WEAK __attribute__((weak))

// --- graphics ---
LUX_WEAK bool LUX_Impl::_GfxStart() { return true; }
LUX_WEAK void LUX_Impl::_GfxStop() {}
LUX_WEAK bool LUX_Impl::_GfxRestore() { return mOnGfxRestore ? mOnGfxRestore() : true; }
LUX_WEAK void LUX_Impl::_FlushBatch(bool) {}
LUX_WEAK bool LUX_Impl::_GfxHasDevice() const { return false; }
LUX_WEAK bool LUX_Impl::_GfxIsBatchOpen() const { return false; }
LUX_WEAK void LUX_Impl::_GfxApplyFlag(luxBoolState) {}
LUX_WEAK void LUX_Impl::_GfxApplyStencilMode(int) {}
LUX_WEAK void LUX_Impl::_GfxSetVSync(bool) {}
LUX_WEAK bool LUX_Impl::_GfxReadBackBuffer(std::vector<uint8_t>&, int&, int&) { return false; }
LUX_WEAK bool LUX_Impl::Gfx_IsDeviceLost() { return false; }
LUX_WEAK bool LUX_Impl::Gfx_BeginScene(HTARGET) { return false; }
LUX_WEAK void LUX_Impl::Gfx_PresentScene() { _BeforePresent(); }
LUX_WEAK void LUX_Impl::Gfx_ClearBuffers(uint32_t, float, int, int) {}
LUX_WEAK void LUX_Impl::Gfx_ClearScreen(uint32_t) {}
LUX_WEAK void LUX_Impl::Gfx_DrawLine(float, float, float, float, uint32_t, float) {}
LUX_WEAK void LUX_Impl::Gfx_DrawTriangle(const luxTripleRecord&) {}
LUX_WEAK void LUX_Impl::Gfx_DrawQuad(const luxQuadRecord&) {}
LUX_WEAK void LUX_Impl::Gfx_DrawIndexedMesh(const luxIndexedMesh&) {}
LUX_WEAK luxQuadVertex* LUX_Impl::Gfx_OpenBatch(int, HTEXTURE, HTEXTURE, int, int* maxPrim) {
  if (maxPrim) *maxPrim = 0;
  return nullptr;
}
LUX_WEAK void LUX_Impl::Gfx_CloseBatch(int) {}
LUX_WEAK void LUX_Impl::Gfx_SetClipRect(int, int, int, int) {}
LUX_WEAK void LUX_Impl::Gfx_SetViewTransform(float, float, float, float, float, float, float) {}
LUX_WEAK HTARGET LUX_Impl::Gfx_CreateRenderTarget(int, int, bool) { return nullptr; }
LUX_WEAK void LUX_Impl::Gfx_FreeRenderTarget(HTARGET) {}
LUX_WEAK HTEXTURE LUX_Impl::Gfx_GetTargetTexture(HTARGET) { return nullptr; }
LUX_WEAK HTEXTURE LUX_Impl::Gfx_CreateTexture(int, int) { return nullptr; }
LUX_WEAK HTEXTURE LUX_Impl::Gfx_LoadTexture(const char*, uint32_t, bool) { return nullptr; }
LUX_WEAK void LUX_Impl::Gfx_FreeTexture(HTEXTURE) {}
LUX_WEAK int LUX_Impl::Gfx_GetTextureWidth(HTEXTURE, bool) { return 0; }
LUX_WEAK int LUX_Impl::Gfx_GetTextureHeight(HTEXTURE, bool) { return 0; }
LUX_WEAK int LUX_Impl::Gfx_GetTextureSize(HTEXTURE, bool) { return 0; }
LUX_WEAK uint32_t* LUX_Impl::Gfx_LockTexture(HTEXTURE, bool, int, int, int, int) { return nullptr; }
LUX_WEAK void LUX_Impl::Gfx_UnlockTexture(HTEXTURE) {}

// The files side (packs, paths, searches, ini, random numbers) is in LUX_Files.cpp.
