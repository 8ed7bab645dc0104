// The graphics side of the platform object: device start and stop, render states,
// drawing, textures and render targets, all through lux::gpu::Renderer.

#include "platform/core/LUX_Gfx.h"

#include <SDL.h>

#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"
#include "platform/core/RunnerHooks.h"
#include "platform/gpu/GlBackend.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/Window.h"
#include "platform/pictures/TextureLoad.h"

// The factory starts out null, so _GfxStart builds the OpenGL backend unless something assigns a
// factory before it runs.
std::unique_ptr<lux::gpu::IGpuBackend> (*luxGfxState::sBackendFactory)() = nullptr;

namespace {

// Copies the sizes and the four render flags from the platform object into a renderer config, then
// lets ChooseFrameParts fill in what depends on the usable processor count. Desktop scaling counts
// only outside windowed mode: mDesktopScaled true with mWindowed true gives desktopScaled false.
// Both start and restore build the config anew, so the renderer always gets the flags as they
// stand at that moment.
lux::gpu::RendererConfig ConfigOf(const LUX_Impl& lux) {
  lux::gpu::RendererConfig c;
  c.screenW = lux.mScreenWidth;
  c.screenH = lux.mScreenHeight;
  c.desktopW = lux.mDesktopWidth;
  c.desktopH = lux.mDesktopHeight;
  c.contentW = lux.mContentWidth;
  c.contentH = lux.mContentHeight;
  c.desktopScaled = lux.mDesktopScaled && !lux.mWindowed;
  c.zBuffer = lux.mZBuffer;
  c.textureFilter = lux.mTextureFilter;
  c.clampTextures = lux.mClampTextures;
  c.stencilTest = lux.mStencilTest;
  lux::gpu::Renderer::ChooseFrameParts(c, lux::os::GetUsableProcessorCount());
  return c;
}

}  // namespace

// Makes the backend first, then the renderer over it. Returns false when there is no mGfx, or when
// no backend results. A factory, when set, replaces OpenGL. A failed GL start only logs its
// message as a warning, so the "Can't create graphics device" report comes from the common null
// check below.
bool LUX_Impl::_GfxStart() {
  if (!mGfx) return false;
  // A negative content size means none was set, so the content takes the screen size: -1 x -1 with
  // an 800 x 600 screen becomes 800 x 600.
  if (mContentWidth < 0 || mContentHeight < 0) {
    mContentWidth = mScreenWidth;
    mContentHeight = mScreenHeight;
  }
  if (luxGfxState::sBackendFactory) {
    mGfx->backend = luxGfxState::sBackendFactory();
  } else {
    std::string err;
    // Without a window, null is passed to GlBackend::Create.
    SDL_Window* window = mWindow ? static_cast<SDL_Window*>(mWindow->Native()) : nullptr;
    // The linked programs are kept in the save folder (beside app.log) between runs.
    std::string programCache;
    // The cache path comes from the log file's folder: "save/app.log" gives
    // "save/gl-programs.bin". With no slash in mLogFile, empty included, the cache path stays
    // empty.
    const size_t slash = mLogFile.find_last_of('/');
    if (slash != std::string::npos) programCache = mLogFile.substr(0, slash + 1) + "gl-programs.bin";
    auto gl = lux::gpu::GlBackend::Create(window, err, programCache);
    if (gl) {
      System_Log("GL Renderer: %s", gl->RendererName().c_str());
      System_Log("Version: %s", gl->VersionText().c_str());
      System_Log("MaxTextureSize: %d", gl->MaxTextureSize());
      mGfx->backend = std::move(gl);
    } else {
      System_Log("----WARNING: %s", err.c_str());
    }
  }
  if (!mGfx->backend) {
    _ReportError("Can't create graphics device");
    return false;
  }
  // Only a frames-per-second value of exactly -1 turns vsync on; any other value starts without
  // it.
  mGfx->backend->SetVSync(mFramesPerSecond == -1);
  mScreenBpp = 32;
  mScreenHasDepth = true;
  // Marking the stencil mode unset makes the next System_SetValue(StencilMode) differ from it, so
  // that value reaches the new renderer.
  mStencilMode = LUX_STENCIL_UNSET;
  // The error callback captures this, so the renderer must not outlive the platform object;
  // _GfxStop and the destructor's delete of mGfx end it first.
  mGfx->renderer = std::make_unique<lux::gpu::Renderer>(*mGfx->backend, ConfigOf(*this),
                                                        [this](const std::string& text) { _ReportError(text); });
  const lux::gpu::DisplayGeometry& g = mGfx->renderer->Geometry();
  System_Log("Mode: %d x %d x %s\n", g.modeWidth, g.modeHeight, "X8R8G8B8");
  // Clears the screen with color 0 before any frame is drawn.
  Gfx_ClearScreen(0);
  return true;
}

void LUX_Impl::_GfxStop() {
  if (!mGfx) return;
  // The renderer was built over a reference to the backend, so it is reset before the backend.
  mGfx->renderer.reset();
  mGfx->backend.reset();
}

bool LUX_Impl::_GfxRestore() {
  // Without a renderer, only the application's restore callback runs; with no callback the result
  // is true.
  if (!mGfx || !mGfx->renderer) return mOnGfxRestore ? mOnGfxRestore() : true;
  // Nothing is ever lost in GL: the restore re-applies the mode's geometry and the
  // fixed states, then lets the application rebuild what it keeps itself.
  mStencilMode = LUX_STENCIL_UNSET;
  // On failure the mode's geometry and windowed flag go into the report, and the application's
  // callback is not called.
  if (!mGfx->renderer->Restore(ConfigOf(*this))) {
    const lux::gpu::DisplayGeometry& g = mGfx->renderer->Geometry();
    _ReportError("----WARNING: failure _GfxRestore - _init_lost - Width " + std::to_string(g.modeWidth) + ", Height " +
                 std::to_string(g.modeHeight) + ", Windowed " + (mWindowed ? "1" : "0"));
    return false;
  }
  return mOnGfxRestore ? mOnGfxRestore() : true;
}

void LUX_Impl::_FlushBatch(bool closing) {
  if (mGfx && mGfx->renderer) mGfx->renderer->FlushBatch(closing);
}

// A device means a renderer; a backend alone does not count. Every Gfx_ entry point below checks
// this and then does nothing or returns null, 0 or false.
bool LUX_Impl::_GfxHasDevice() const { return mGfx && mGfx->renderer; }

bool LUX_Impl::_GfxIsBatchOpen() const { return mGfx && mGfx->renderer && mGfx->renderer->IsBatchOpen(); }

// Pushes the cached m* value of one flag into the renderer, so callers set the field first. States
// other than these four are ignored.
void LUX_Impl::_GfxApplyFlag(luxBoolState state) {
  if (!_GfxHasDevice()) return;
  lux::gpu::Renderer& r = *mGfx->renderer;
  switch (state) {
    case ZBuffer: r.SetZBuffer(mZBuffer); break;
    case TextureFilter: r.SetTextureFilter(mTextureFilter); break;
    case ClampTextures: r.SetClampTextures(mClampTextures); break;
    case StencilTest: r.SetStencilTest(mStencilTest); break;
    default: break;
  }
}

void LUX_Impl::_GfxApplyStencilMode(int mode) {
  if (_GfxHasDevice()) mGfx->renderer->SetStencilMode(mode);
}

void LUX_Impl::_GfxSetVSync(bool on) {
  if (_GfxHasDevice()) mGfx->renderer->SetVSync(on);
}

bool LUX_Impl::_GfxReadBackBuffer(std::vector<uint8_t>& bgra, int& width, int& height) {
  if (!_GfxHasDevice()) return false;
  return mGfx->renderer->ReadBackBuffer(bgra, width, height);
}

bool LUX_Impl::Gfx_IsDeviceLost() {
  // An OpenGL context is never lost the way a Direct3D 8 device was.
  return false;
}

// The hooks run only inside a loop frame, with hooks set, for a scene on the screen (null target).
// They get mFrameCounter - 1, the frame whose picture this scene shows. sceneBegun fires only when
// BeginScene succeeded.
bool LUX_Impl::Gfx_BeginScene(HTARGET target) {
  if (!_GfxHasDevice()) return false;
  // Only the frames of the loop count, and their scenes on the screen (the ones
  // that show the frame before).
  const bool hooked = mInFrame && mHooks && !target;
  if (hooked && mHooks->beforeScene) mHooks->beforeScene(mFrameCounter - 1);
  const bool begun = mGfx->renderer->BeginScene(target);
  if (hooked && begun && mHooks->sceneBegun) mHooks->sceneBegun(mFrameCounter - 1);
  return begun;
}

void LUX_Impl::Gfx_PresentScene() {
  if (!_GfxHasDevice()) return;
  // When EndScene fails, _BeforePresent is skipped and nothing is shown or submitted.
  if (mGfx->renderer->EndScene()) {
    _BeforePresent();
    // A frame of the loop is shown at the next frame's scene, so that the next
    // update runs while the device draws this one; a scene drawn outside the loop
    // (a repaint) is shown at once.
    if (mInFrame)
      mGfx->renderer->SubmitFrame();
    else
      mGfx->renderer->Present();
  }
}

void LUX_Impl::_GfxPresentPending() {
  if (_GfxHasDevice()) mGfx->renderer->PresentPending();
}

void LUX_Impl::Gfx_ClearBuffers(uint32_t color, float depth, int stencil, int flags) {
  if (_GfxHasDevice()) mGfx->renderer->ClearBuffers(color, depth, stencil, flags);
}

void LUX_Impl::Gfx_ClearScreen(uint32_t color) {
  if (_GfxHasDevice()) mGfx->renderer->ClearScreen(color);
}

void LUX_Impl::Gfx_DrawLine(float x1, float y1, float x2, float y2, uint32_t color, float z) {
  if (_GfxHasDevice()) mGfx->renderer->DrawLine(x1, y1, x2, y2, color, z);
}

void LUX_Impl::Gfx_DrawTriangle(const luxTripleRecord& triple) {
  if (_GfxHasDevice()) mGfx->renderer->DrawTriangle(triple);
}

void LUX_Impl::Gfx_DrawQuad(const luxQuadRecord& quad) {
  if (!_GfxHasDevice()) return;
  lux::gpu::Renderer& r = *mGfx->renderer;
  r.DrawQuad(quad);
  // A quad sets the stencil mode and the addressing flag as its own.
  mStencilMode = r.StencilMode();
  mClampTextures = r.ClampTextures();
}

void LUX_Impl::Gfx_DrawIndexedMesh(const luxIndexedMesh& mesh) {
  if (!_GfxHasDevice()) return;
  lux::gpu::Renderer& r = *mGfx->renderer;
  r.DrawIndexedMesh(mesh);
  // Same copy-back as for a quad.
  mStencilMode = r.StencilMode();
  mClampTextures = r.ClampTextures();
}

luxQuadVertex* LUX_Impl::Gfx_OpenBatch(int primType, HTEXTURE texture, HTEXTURE texture2, int blend, int* maxPrim) {
  // Without a device, *maxPrim is zeroed when given, so a caller filling up to maxPrim primitives
  // writes none into the null pointer.
  if (!_GfxHasDevice()) {
    if (maxPrim) *maxPrim = 0;
    return nullptr;
  }
  return mGfx->renderer->OpenBatch(primType, texture, texture2, blend, maxPrim);
}

void LUX_Impl::Gfx_CloseBatch(int primCount) {
  if (_GfxHasDevice()) mGfx->renderer->CloseBatch(primCount);
}

void LUX_Impl::Gfx_SetClipRect(int x, int y, int w, int h) {
  if (_GfxHasDevice()) mGfx->renderer->SetClipRect(x, y, w, h);
}

void LUX_Impl::Gfx_SetViewTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) {
  if (_GfxHasDevice()) mGfx->renderer->SetViewTransform(x, y, dx, dy, rot, hscale, vscale);
}

HTARGET LUX_Impl::Gfx_CreateRenderTarget(int width, int height, bool depthBuffer) {
  if (!_GfxHasDevice()) {
    // Unlike most entry points here, a missing device is reported, not only answered with null.
    _ReportError("Can't create render target texture");
    return nullptr;
  }
  return mGfx->renderer->CreateRenderTarget(width, height, depthBuffer);
}

void LUX_Impl::Gfx_FreeRenderTarget(HTARGET target) {
  if (_GfxHasDevice()) mGfx->renderer->FreeRenderTarget(target);
}

HTEXTURE LUX_Impl::Gfx_GetTargetTexture(HTARGET target) {
  if (!_GfxHasDevice()) return nullptr;
  return mGfx->renderer->GetTargetTexture(target);
}

HTEXTURE LUX_Impl::Gfx_CreateTexture(int width, int height) {
  if (!_GfxHasDevice()) {
    _ReportError("Can't create texture");
    return nullptr;
  }
  return mGfx->renderer->CreateTexture(width, height);
}

void LUX_Impl::Gfx_FreeTexture(HTEXTURE texture) {
  // A later texture may get the same handle: it must not inherit this one's alpha.
  ForgetTextureAlpha(texture);
  // The alpha record is dropped even when there is no device to free the texture on.
  if (_GfxHasDevice()) mGfx->renderer->FreeTexture(texture);
}

int LUX_Impl::Gfx_GetTextureWidth(HTEXTURE texture, bool recorded) {
  // Without a device the size reads as 0, whatever recorded asks for.
  return _GfxHasDevice() ? mGfx->renderer->GetTextureWidth(texture, recorded) : 0;
}

int LUX_Impl::Gfx_GetTextureHeight(HTEXTURE texture, bool recorded) {
  return _GfxHasDevice() ? mGfx->renderer->GetTextureHeight(texture, recorded) : 0;
}

int LUX_Impl::Gfx_GetTextureSize(HTEXTURE texture, bool recorded) {
  return _GfxHasDevice() ? mGfx->renderer->GetTextureSize(texture, recorded) : 0;
}

uint32_t* LUX_Impl::Gfx_LockTexture(HTEXTURE texture, bool readOnly, int left, int top, int width, int height) {
  if (!_GfxHasDevice()) return nullptr;
  return mGfx->renderer->LockTexture(texture, readOnly, left, top, width, height);
}

void LUX_Impl::Gfx_UnlockTexture(HTEXTURE texture) {
  if (_GfxHasDevice()) mGfx->renderer->UnlockTexture(texture);
}

HTEXTURE luxGfxCreateTextureFromPixels(int width, int height, const uint32_t* argb, bool mipmaps, bool keepCopy,
                                       int recordedW, int recordedH) {
  // These free functions reach the platform object through LUX_Impl::Instance(). With no instance
  // nothing can be reported, so only the null is returned.
  LUX_Impl* lux = LUX_Impl::Instance();
  if (!lux || !lux->_GfxHasDevice()) {
    if (lux) lux->_ReportError("Can't create texture");
    return nullptr;
  }
  return lux->mGfx->renderer->CreateTextureFromPixels(width, height, argb, mipmaps, keepCopy, recordedW, recordedH);
}

bool luxGfxWriteTexturePixels(HTEXTURE texture, int x, int y, int w, int h, const uint32_t* argb, int rowPitch) {
  LUX_Impl* lux = LUX_Impl::Instance();
  // The && chain stops at a null texture, a missing instance or a missing device, so the renderer
  // is only reached with all three present.
  return texture && lux && lux->_GfxHasDevice() &&
         lux->mGfx->renderer->WriteTexturePixels(texture, x, y, w, h, argb, rowPitch);
}

bool luxGfxWriteVideoPicture(HTEXTURE texture, const luxVideoPicture& picture) {
  LUX_Impl* lux = LUX_Impl::Instance();
  return texture && lux && lux->_GfxHasDevice() && lux->mGfx->renderer->WriteVideoPicture(texture, picture);
}

uint32_t* luxGfxBeginFrameWrite(HTEXTURE texture, int w, int h, int* rowPitch) {
  LUX_Impl* lux = LUX_Impl::Instance();
  // A null rowPitch also gives null, as the renderer needs somewhere to put the pitch.
  return texture && rowPitch && lux && lux->_GfxHasDevice()
             ? lux->mGfx->renderer->BeginFrameWrite(texture, w, h, rowPitch)
             : nullptr;
}

void luxGfxEndFrameWrite(HTEXTURE texture) {
  LUX_Impl* lux = LUX_Impl::Instance();
  if (texture && lux && lux->_GfxHasDevice()) lux->mGfx->renderer->EndFrameWrite(texture);
}

void luxGfxPresentPendingFrame() {
  // Without an instance this does nothing; _GfxPresentPending itself checks the device.
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->_GfxPresentPending();
}

bool luxGfxIsTexture(HTEXTURE texture) {
  LUX_Impl* lux = LUX_Impl::Instance();
  return texture && lux && lux->_GfxHasDevice() && lux->mGfx->renderer->IsTexture(texture);
}

void luxGfxTextureTotals(std::size_t& count, std::size_t& bytes) {
  // Both outputs are zeroed first, so the caller gets 0 and 0 on every early return.
  count = bytes = 0;
  LUX_Impl* lux = LUX_Impl::Instance();
  if (!lux || !lux->_GfxHasDevice()) return;
  count = lux->mGfx->renderer->TextureCount();
  bytes = lux->mGfx->renderer->TextureBytes();
}
