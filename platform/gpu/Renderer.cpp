/*
 * Gathers the engine's lines, triangles, quads and meshes into one vertex array and draws each
 * batch through IGpuBackend when the next primitive needs other states, the array is full or the
 * part is full. The renderer mirrors the device's blend, texture, stencil and clamp states so that
 * only changes are sent, and ApplyFixedStates forgets them after a reset. Screen frames are cut
 * into parts that are handed to the device with Flush as they fill, sized from the previous frame.
 * SubmitFrame leaves a frame pending until the next screen scene or clear presents it. Textures
 * and render targets are owned here and listed in mTextures and mTargets, so handles no longer
 * listed are refused.
 */
#include "platform/gpu/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/OutOfMemory.h"

namespace lux::gpu {

namespace {

// A custom blend mode carries source bits; the first bit found in table order wins, and a mode
// with none of them gives SrcAlpha.
BlendFactor SourceFactor(int mode) {
  static const struct {
    int bit;
    BlendFactor f;
  } table[] = {
      {LUX_BLEND_SRC_ZERO, BlendFactor::Zero},           {LUX_BLEND_SRC_ONE, BlendFactor::One},
      {LUX_BLEND_SRC_SRCCOLOR, BlendFactor::SrcColor},   {LUX_BLEND_SRC_INVSRCCOLOR, BlendFactor::InvSrcColor},
      {LUX_BLEND_SRC_SRCALPHA, BlendFactor::SrcAlpha},   {LUX_BLEND_SRC_INVSRCALPHA, BlendFactor::InvSrcAlpha},
      {LUX_BLEND_SRC_DESTALPHA, BlendFactor::DestAlpha}, {LUX_BLEND_SRC_INVDESTALPHA, BlendFactor::InvDestAlpha},
      {LUX_BLEND_SRC_DESTCOLOR, BlendFactor::DestColor}, {LUX_BLEND_SRC_INVDESTCOLOR, BlendFactor::InvDestColor},
  };
  for (const auto& e : table)
    if (mode & e.bit) return e.f;
  return BlendFactor::SrcAlpha;
}

// Works like SourceFactor for the destination bits. With none set the result is InvSrcAlpha, so a
// custom mode without factor bits blends as plain alpha.
BlendFactor DestFactor(int mode) {
  static const struct {
    int bit;
    BlendFactor f;
  } table[] = {
      {LUX_BLEND_DST_ZERO, BlendFactor::Zero},           {LUX_BLEND_DST_ONE, BlendFactor::One},
      {LUX_BLEND_DST_SRCCOLOR, BlendFactor::SrcColor},   {LUX_BLEND_DST_INVSRCCOLOR, BlendFactor::InvSrcColor},
      {LUX_BLEND_DST_SRCALPHA, BlendFactor::SrcAlpha},   {LUX_BLEND_DST_INVSRCALPHA, BlendFactor::InvSrcAlpha},
      {LUX_BLEND_DST_DESTALPHA, BlendFactor::DestAlpha}, {LUX_BLEND_DST_INVDESTALPHA, BlendFactor::InvDestAlpha},
      {LUX_BLEND_DST_DESTCOLOR, BlendFactor::DestColor}, {LUX_BLEND_DST_INVDESTCOLOR, BlendFactor::InvDestColor},
  };
  for (const auto& e : table)
    if (mode & e.bit) return e.f;
  return BlendFactor::InvSrcAlpha;
}

// Any type other than lines or triangles draws as quads.
PrimKind KindOf(int primType) {
  return primType == kPrimLines ? PrimKind::Lines : primType == kPrimTriangles ? PrimKind::Triangles : PrimKind::Quads;
}

// Twice the area of the quad whose diagonals are a-c and b-d; with a = b, of the
// triangle (a, c, d).
inline float TwiceArea(const luxQuadVertex& a, const luxQuadVertex& b, const luxQuadVertex& c,
                       const luxQuadVertex& d) {
  // This is the cross product of the two diagonals. The unit square (0,0),(1,0),(1,1),(0,1) gives
  // 1·1 − 1·(−1) = 2, twice its area of 1.
  return std::fabs((c.x - a.x) * (d.y - b.y) - (c.y - a.y) * (d.x - b.x));
}

// The area a batch's triangles or quads cover (overlaps counted again); lines none.
// Four sums, so that each addition need not wait for the one before.
double BatchArea(int primType, const luxQuadVertex* v, int count) {
  if (primType != kPrimQuads && primType != kPrimTriangles) return 0.0;
  const bool quads = primType == kPrimQuads;
  auto twice = [quads](const luxQuadVertex* p) {
    return quads ? TwiceArea(p[0], p[1], p[2], p[3]) : TwiceArea(p[0], p[0], p[1], p[2]);
  };
  float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  int i = 0;
  // The type value is used as the primitive's vertex count, so v steps primType vertices per
  // primitive.
  for (; i + 4 <= count; i += 4, v += 4 * primType) {
    s0 += twice(v);
    s1 += twice(v + primType);
    s2 += twice(v + 2 * primType);
    s3 += twice(v + 3 * primType);
  }
  // The leftover primitives (count mod 4) are added to s0.
  for (; i < count; ++i, v += primType) s0 += twice(v);
  // The sums hold twice the areas, so the total is halved once here.
  return 0.5 * (static_cast<double>(s0) + s1 + s2 + s3);
}

// Mask coordinates: scaled, then moved by the mask offset.
inline void MaskVertex(luxQuadVertex& v, float sx, float sy, float ox, float oy) {
  // Scaling comes before the offset, so the offset is in scaled units: tx2 0.5 with sx 2 and ox
  // 0.25 becomes 0.75.
  v.tx2 = v.tx2 * sx - ox;
  v.ty2 = v.ty2 * sy - oy;
}

}  // namespace

Renderer::Renderer(IGpuBackend& backend, const RendererConfig& config, ErrorFn onError)
    : mBackend(backend), mConfig(config), mOnError(std::move(onError)) {
  mPartTarget = mOpenPartTarget = mConfig.minPartVertices;  // before any frame is known, parts of the smallest size
  mGeometry = ComputeDisplayGeometry(mConfig.desktopScaled, mConfig.screenW, mConfig.screenH, mConfig.desktopW,
                                     mConfig.desktopH, mConfig.contentW, mConfig.contentH);
  // The back buffer takes the mode's size; Present scales it to the window's drawable.
  mBackend.ResizeBackBuffer(mGeometry.modeWidth, mGeometry.modeHeight);
  mBackend.BindFramebuffer(0);
  // Starts from a known device state: nothing bound, and depth test, stencil test, filtering and
  // clamping set from the config.
  ApplyFixedStates();
  LoadWholeClip();
}

Renderer::~Renderer() {
  mOpen = false;
  mPending = false;  // the window goes with the device: nothing more is shown
  // Framebuffers are deleted before their textures. A target's texture is also in mTextures, so
  // the second loop deletes it.
  for (luxRenderTarget* t : mTargets) {
    mBackend.DeleteFramebuffer(t->fb);
    delete t;
  }
  mTargets.clear();
  for (luxTexture* t : mTextures) {
    mBackend.DeleteTexture(t->id);
    delete t;
  }
  mTextures.clear();
}

void Renderer::ApplyFixedStates() {
  // Forgets the mirrored states. With mStatesKnown false, the next ApplyBlend sends all three
  // blend states. Primitives still counted are dropped, so callers draw them first.
  mStatesKnown = false;
  mStencilMode = kStencilUnset;
  mPrimCount = 0;
  mPrimType = kPrimQuads;
  mBlend = -1;
  mTex = mTex2 = nullptr;
  mBackend.BindTexture(0, 0);
  mBackend.BindTexture(1, 0);
  // A render target tests depth only if it was made with a depth buffer.
  mBackend.SetDepthTest(mTarget ? mTarget->depth : mConfig.zBuffer);
  mBackend.SetStencilTest(mConfig.stencilTest);
  mBackend.SetTextureFilter(mConfig.textureFilter);
  mBackend.SetTextureClamp(mConfig.clampTextures);
  mBackend.SetView(mView);
}

bool Renderer::Restore(const RendererConfig& config) {
  // The waiting batch is drawn with the old states before they are reset.
  FlushBatch(false);
  mConfig = config;
  mPartTarget = mOpenPartTarget = mConfig.minPartVertices;
  mGeometry = ComputeDisplayGeometry(mConfig.desktopScaled, mConfig.screenW, mConfig.screenH, mConfig.desktopW,
                                     mConfig.desktopH, mConfig.contentW, mConfig.contentH);
  PresentPending();  // the resize loses the back buffer's contents
  if (!mBackend.ResizeBackBuffer(mGeometry.modeWidth, mGeometry.modeHeight)) return false;
  mBackend.BindFramebuffer(mTarget ? mTarget->fb : 0);
  // The bound target stays bound across a restore, and an open scene stays open.
  const bool open = mOpen;
  ApplyFixedStates();
  mOpen = open;
  LoadWholeClip();
  return true;
}

// ---------------------------------------------------------------------------
// Blend modes

void Renderer::ApplyBlend(int mode) {
  bool colorAdd, depthWrite;
  BlendFactor src, dst;
  if (mode & LUX_BLEND_CUSTOM) {
    // The custom form chooses the factors only; colour and depth writes take their
    // plain settings, so the result does not depend on what was drawn before.
    src = SourceFactor(mode);
    dst = DestFactor(mode);
    colorAdd = false;
    depthWrite = false;
  } else {
    // In the plain form, colour add and depth write follow their bits. The source is always
    // SrcAlpha, and the destination is InvSrcAlpha for alpha blending, otherwise One, which adds.
    colorAdd = (mode & LUX_BLEND_COLORADD) != 0;
    depthWrite = (mode & LUX_BLEND_ZWRITE) != 0;
    src = BlendFactor::SrcAlpha;
    dst = (mode & LUX_BLEND_ALPHABLEND) ? BlendFactor::InvSrcAlpha : BlendFactor::One;
  }
  // Only the states that differ from what the device has are sent.
  if (!mStatesKnown || colorAdd != mColorAdd) mBackend.SetColorAdd(colorAdd);
  if (!mStatesKnown || depthWrite != mDepthWrite) mBackend.SetDepthWrite(depthWrite);
  if (!mStatesKnown || src != mSrc || dst != mDst) mBackend.SetBlendFactors(src, dst);
  mColorAdd = colorAdd;
  mDepthWrite = depthWrite;
  mSrc = src;
  mDst = dst;
  mStatesKnown = true;
  // mBlend records the mode as given, so batches compare whole modes rather than factors.
  mBlend = mode;
}

void Renderer::BindStage(int stage, luxTexture* tex) {
  // A texture that is no longer live (a stale handle a script gave) draws as
  // no texture: its memory is never read.
  if (tex && !mTextures.count(tex)) tex = nullptr;
  mBackend.BindTexture(stage, tex ? tex->id : 0);
  if (stage == 0)
    mTex = tex;
  else
    mTex2 = tex;
}

// ---------------------------------------------------------------------------
// Scenes, clearing, clipping

void Renderer::LoadWholeClip() {
  // ComputeClip is asked for the whole area, passing the target's size when a target is bound.
  const ClipResult c =
      mTarget ? ComputeClip(mGeometry, mConfig.screenW, mConfig.screenH, 0, 0, 0, 0, mTarget->width, mTarget->height)
              : ComputeClip(mGeometry, mConfig.screenW, mConfig.screenH, 0, 0, 0, 0);
  mBackend.SetViewport(c.vx, c.vy, c.vw, c.vh);
  // On a target, coordinates are its pixels with y flipped (scale 1 and −1, no offset). On the
  // screen, the geometry's scale and offset place the content in the mode.
  if (mTarget)
    mBackend.SetProjection(MakeProjection(c.px, c.py, c.pw, c.ph, 0, 0, 1, -1));
  else
    mBackend.SetProjection(MakeProjection(c.px, c.py, c.pw, c.ph, c.ox, c.oy, mGeometry.scale, -mGeometry.scale));
}

bool Renderer::BeginScene(luxRenderTarget* target) {
  if (mOpen) {
    Report("Gfx_BeginScene: Scene is already being rendered");
    return false;
  }
  // The target must be one this renderer made and still holds.
  if (target && !mTargets.count(target)) {
    Report("Gfx_BeginScene: Can't set render target");
    return false;
  }
  // A scene on the screen draws over the back buffer: the frame still in it is
  // shown first. A scene on a render target leaves it pending.
  if (!target) PresentPending();
  // Only a change of framebuffer resets the view to identity and the clip to the whole area; a
  // scene begun on the same framebuffer keeps both.
  if (target != mTarget) {
    mBackend.BindFramebuffer(target ? target->fb : 0);
    mTarget = target;
    mBackend.SetDepthTest(target ? target->depth : mConfig.zBuffer);
    mView = Matrix4::Identity();
    mBackend.SetView(mView);
    LoadWholeClip();
  }
  mOpen = true;
  // No primitives carry over into the new scene.
  mPrimCount = 0;
  return true;
}

bool Renderer::EndScene() {
  FlushBatch(true);
  // True only for a scene drawn on the screen.
  return mTarget == nullptr;
}

void Renderer::SubmitFrame() {
  // The frame's last part goes to the device now and the next frame's parts are sized. Presenting
  // waits until the back buffer is about to be drawn over (PresentPending).
  HandOverPart();
  EndFrameParts();
  mPending = true;
}

void Renderer::Present() {
  // A direct present still sizes the next frame's parts from this frame.
  EndFrameParts();
  mBackend.Present();
}

void Renderer::HandOverPart() {
  // After the first, smaller part, mOpenPartTarget returns to the full part size.
  mBackend.Flush();
  mPartVertices = 0;
  mOpenPartTarget = mPartTarget;
}

// The next frame is cut as this one would have been: frames in a row are much alike.
// The frame's area is summed only where it can change the parts (see
// SortBoundPartsDiffer).
void Renderer::EndFrameParts() {
  // mFrameArea is in the content's units; multiplied by scale² it is in back-buffer pixels.
  const double pixels = mFrameArea * mGeometry.scale * mGeometry.scale;
  const bool sortBound =
      SortBoundPartsDiffer() && pixels < static_cast<double>(kSortBoundPixelsPerVertex) * mFrameVertices;
  const int parts = std::max(1, sortBound ? mConfig.sortBoundFrameParts : kFrameParts);
  // For example, 12000 vertices cut into 4 parts gives parts of 3000, unless minPartVertices is
  // larger. A frame with no vertices gives minPartVertices.
  mPartTarget = std::max(mConfig.minPartVertices, mFrameVertices / parts);
  // A frame that will go in parts may start with a smaller one (kFirstPartShare),
  // unless its sorting is the long work.
  const bool smallFirst = !sortBound && mFrameVertices > mPartTarget;
  // With firstPartShare 3 and parts of 3000, the first part is handed over after 1000 vertices. A
  // share below 1 counts as 1.
  mOpenPartTarget = smallFirst ? mPartTarget / std::max(1, mConfig.firstPartShare) : mPartTarget;
  // The counts start again for the next frame.
  mFrameVertices = 0;
  mFrameArea = 0.0;
  mPartVertices = 0;
}

bool Renderer::PresentPending() {
  // Presents at most once per submitted frame.
  if (!mPending) return false;
  mPending = false;
  mBackend.Present();
  return true;
}

void Renderer::ClearBuffers(uint32_t color, float depth, int stencil, int flags) {
  // Clearing the screen would overwrite the submitted frame, so that frame is shown first.
  if (!mTarget) PresentPending();
  // Primitives waiting in the batch are drawn before the clear, not lost under it.
  FlushBatch(false);
  // The screen always has a depth and stencil buffer; a target only when asked.
  const bool hasDepth = mTarget ? mTarget->depth : true;
  // A target made without depth has no depth or stencil to clear, so only the colour flag is kept.
  if (!hasDepth) flags &= LUX_CLEAR_COLOR;
  mBackend.Clear(flags, color, depth, stencil);
}

void Renderer::ClearScreen(uint32_t color) {
  // A target is cleared within its current clip.
  if (mTarget) {
    ClearBuffers(color, 1.0f, 1, LUX_CLEAR_COLOR | LUX_CLEAR_DEPTH | LUX_CLEAR_STENCIL);
    return;
  }
  FlushBatch(false);
  // The screen is cleared across the whole back buffer in mode pixels, not only the clip.
  // SetClipRect(0, 0, 0, 0) afterwards loads the whole clip again, as LoadWholeClip does.
  mBackend.SetViewport(0, 0, mGeometry.modeWidth, mGeometry.modeHeight);
  mBackend.SetProjection(MakeProjection(0, 0, mGeometry.modeWidth, mGeometry.modeHeight, 0, 0, 1, -1));
  ClearBuffers(color, 1.0f, 1, LUX_CLEAR_COLOR | LUX_CLEAR_DEPTH | LUX_CLEAR_STENCIL);
  SetClipRect(0, 0, 0, 0);
}

void Renderer::SetClipRect(int x, int y, int w, int h) {
  // Clip changes take effect between batches: primitives already batched are drawn with the old
  // clip.
  FlushBatch(false);
  if (mTarget) {
    const ClipResult c =
        ComputeClip(mGeometry, mConfig.screenW, mConfig.screenH, x, y, w, h, mTarget->width, mTarget->height);
    mBackend.SetViewport(c.vx, c.vy, c.vw, c.vh);
    mBackend.SetProjection(MakeProjection(c.px, c.py, c.pw, c.ph, 0, 0, 1, -1));
    return;
  }
  const ClipResult c = ComputeClip(mGeometry, mConfig.screenW, mConfig.screenH, x, y, w, h);
  mBackend.SetViewport(c.vx, c.vy, c.vw, c.vh);
  mBackend.SetProjection(MakeProjection(c.px, c.py, c.pw, c.ph, c.ox, c.oy, mGeometry.scale, -mGeometry.scale));
}

void Renderer::SetViewTransform(float x, float y, float dx, float dy, float rot, float hs, float vs) {
  FlushBatch(false);
  // Flushing first lets the waiting primitives keep the old view.
  mView = MakeViewTransform(x, y, dx, dy, rot, hs, vs);
  mBackend.SetView(mView);
}

// ---------------------------------------------------------------------------
// The batch

void Renderer::FlushBatch(bool closing) {
  // Outside a scene nothing is drawn or counted, and the batch is left as it is.
  if (!mOpen) return;
  if (mPrimCount > 0) {
    mBackend.Draw(KindOf(mPrimType), mVertices, mPrimCount);
    // Only screen frames count toward parts; drawing into a target never hands over a part.
    if (!mTarget) {
      // The type times the count gives the vertices: for example, 10 quads are 40 vertices.
      const int n = mPrimType * mPrimCount;
      mFrameVertices += n;
      if (SortBoundPartsDiffer()) mFrameArea += BatchArea(mPrimType, mVertices, mPrimCount);
      mPartVertices += n;
      if (mPartVertices >= mOpenPartTarget) HandOverPart();
    }
    mPrimCount = 0;
  }
  // closing ends the scene after its last batch is drawn.
  if (closing) mOpen = false;
}

void Renderer::DrawLine(float x1, float y1, float x2, float y2, uint32_t color, float z) {
  if (!mOpen) return;
  // Lines are drawn untextured with the default blend, so a bound texture or another blend ends
  // the batch. kMaxLines caps it to the array.
  if (mPrimType != kPrimLines || mPrimCount >= kMaxLines || mTex || mTex2 || mBlend != LUX_BLEND_DEFAULT ||
      PartFull()) {
    FlushBatch(false);
    mPrimType = kPrimLines;
    if (mBlend != LUX_BLEND_DEFAULT) ApplyBlend(LUX_BLEND_DEFAULT);
    if (mTex) BindStage(0, nullptr);
    if (mTex2) BindStage(1, nullptr);
  }
  // Two vertices per line; only position, depth, colour and the first texture coordinates are
  // written.
  luxQuadVertex* v = mVertices + mPrimCount * 2;
  v[0].x = x1;
  v[0].y = y1;
  v[0].z = z;
  v[0].col = color;
  v[0].tx = 0;
  v[0].ty = 0;
  v[1].x = x2;
  v[1].y = y2;
  v[1].z = z;
  v[1].col = color;
  v[1].tx = 0;
  v[1].ty = 0;
  ++mPrimCount;
}

void Renderer::DrawTriangle(const luxTripleRecord& t) {
  if (!mOpen) return;
  // Only type, room, texture, blend and part decide a new triangle batch; stencil mode and clamp
  // are left as they are set.
  if (mPrimType != kPrimTriangles || mPrimCount >= kMaxTriangles || t.tex != mTex || t.blend != mBlend ||
      PartFull()) {
    FlushBatch(false);
    mPrimType = kPrimTriangles;
    if (t.blend != mBlend) ApplyBlend(t.blend);
    if (t.tex != mTex) BindStage(0, t.tex);
    // A mask left bound by an earlier batch is taken off.
    if (mTex2) BindStage(1, nullptr);
  }
  // The three vertices are copied whole, second-stage coordinates included.
  std::memcpy(mVertices + mPrimCount * 3, t.v, sizeof(t.v));
  ++mPrimCount;
}

bool Renderer::NeedsNewQuadLikeBatch(int primType, int cap, luxTexture* tex, luxTexture* tex2, int blend, int stencil,
                                     bool clamp) const {
  // A batch is drawn with one set of states, so any difference in type, room, either texture,
  // blend, stencil mode or clamp starts a new batch.
  return mPrimType != primType || mPrimCount >= cap || tex != mTex || tex2 != mTex2 || blend != mBlend ||
         stencil != mStencilMode || clamp != mConfig.clampTextures || PartFull();
}

void Renderer::StartQuadLikeBatch(int primType, luxTexture* tex, luxTexture* tex2, int blend, int stencil, bool clamp) {
  // The batch is drawn before the states change so that its primitives keep their own states.
  // SetStencilMode and SetClampTextures then send only changes.
  FlushBatch(false);
  mPrimType = primType;
  if (blend != mBlend) ApplyBlend(blend);
  SetStencilMode(stencil);
  SetClampTextures(clamp);
  if (tex != mTex) BindStage(0, tex);
  if (tex2 != mTex2) BindStage(1, tex2);
}

void Renderer::DrawQuad(const luxQuadRecord& q) {
  if (!mOpen) return;
  if (NeedsNewQuadLikeBatch(kPrimQuads, kMaxQuads, q.tex, q.tex2, q.blend, q.stencilMode, q.clampTextures))
    StartQuadLikeBatch(kPrimQuads, q.tex, q.tex2, q.blend, q.stencilMode, q.clampTextures);
  luxQuadVertex* v = mVertices + mPrimCount * 4;
  std::memcpy(v, q.v, sizeof(q.v));
  if (q.tex2) {
    // The mask's texels follow the first texture's: scale its coordinates by the
    // ratio of the spans (in texels) and move them by the offset. Done per quad,
    // so quads with different masks placements can share a batch.
    float sx = 1.0f, sy = 1.0f;
    // Without a first texture, the mask's own size stands in for it.
    const float wt = q.tex ? static_cast<float>(q.tex->width) : static_cast<float>(q.tex2->width);
    const float ht = q.tex ? static_cast<float>(q.tex->height) : static_cast<float>(q.tex2->height);
    // Texels spanned along the top edge (v0 to v1) and down the right edge (v1 to v2). For
    // example, a 256-wide texture over tx 0..0.5 spans 128 texels, and a 64-wide mask over tx2
    // 0..1 with maskScaleX 1 spans 64. That gives sx = 2, so tx2 becomes 0..2 before the offset.
    const float du = wt * (q.v[1].tx - q.v[0].tx);
    const float dum = static_cast<float>(q.tex2->width) * (q.v[1].tx2 - q.v[0].tx2) * q.maskScaleX;
    const float dv = ht * (q.v[2].ty - q.v[1].ty);
    const float dvm = static_cast<float>(q.tex2->height) * (q.v[2].ty2 - q.v[1].ty2) * q.maskScaleY;
    // A zero mask span leaves the scale at 1 instead of dividing by zero.
    if (dum != 0.0f) sx = du / dum;
    if (dvm != 0.0f) sy = dv / dvm;
    for (int i = 0; i < 4; ++i) MaskVertex(v[i], sx, sy, q.maskOffsetX, q.maskOffsetY);
  }
  ++mPrimCount;
}

void Renderer::DrawIndexedMesh(const luxIndexedMesh& mesh) {
  if (!mOpen) return;
  const size_t n = mesh.indices.size();
  // A mesh whose index count is not a multiple of three, or that has an index past its vertices,
  // is skipped whole before any state changes.
  if (n % 3 != 0) return;
  const size_t count = mesh.vertices.size();
  for (uint16_t i : mesh.indices)
    if (i >= count) return;
  if (NeedsNewQuadLikeBatch(kPrimTriangles, kMaxTriangles, mesh.tex, mesh.tex2, mesh.blend, mesh.stencilMode,
                            mesh.clampTextures))
    StartQuadLikeBatch(kPrimTriangles, mesh.tex, mesh.tex2, mesh.blend, mesh.stencilMode, mesh.clampTextures);
  const bool masked = mesh.tex2 != nullptr;
  for (size_t k = 0; k < n; k += 3) {
    // A mesh may be larger than one batch. The full batch is drawn and the mesh goes on in the
    // same states.
    if (mPrimCount >= kMaxTriangles) FlushBatch(false);
    luxQuadVertex* v = mVertices + mPrimCount * 3;
    for (int j = 0; j < 3; ++j) {
      v[j] = mesh.vertices[mesh.indices[k + j]];
      // Meshes take the mask scale as given; only quads derive it from the spans.
      if (masked) MaskVertex(v[j], mesh.maskScaleX, mesh.maskScaleY, mesh.maskOffsetX, mesh.maskOffsetY);
    }
    ++mPrimCount;
  }
}

// Lets the caller write vertices straight into the batch array. The caller fills up to *maxPrim
// primitives and passes their count to CloseBatch. Stencil mode and clamp are left as set.
luxQuadVertex* Renderer::OpenBatch(int primType, luxTexture* tex, luxTexture* tex2, int blend, int* maxPrim) {
  // On any refusal, *maxPrim is 0 and null is returned.
  if (maxPrim) *maxPrim = 0;
  if (!mOpen) return nullptr;
  if (primType != kPrimLines && primType != kPrimTriangles && primType != kPrimQuads) return nullptr;
  // Always a new batch, even with the same states, so the array starts empty.
  FlushBatch(false);
  mPrimType = primType;
  if (blend != mBlend) ApplyBlend(blend);
  // Both stages are compared on their own: a new mask with the same picture must
  // not leave the old mask bound.
  if (tex != mTex) BindStage(0, tex);
  if (tex2 != mTex2) BindStage(1, tex2);
  // The room is the array's vertices divided by the vertices per primitive.
  if (maxPrim) *maxPrim = kMaxVertices / primType;
  return mVertices;
}

void Renderer::CloseBatch(int primCount) {
  if (!mOpen) return;
  // The count is clamped to the array's room, so a count too large or below zero cannot make Draw
  // read past the array.
  mPrimCount = std::clamp(primCount, 0, kMaxVertices / mPrimType);
}

// ---------------------------------------------------------------------------
// States

void Renderer::SetZBuffer(bool on) {
  // Kept in the config even while a target is bound, so it takes effect when the screen is bound
  // again; a target keeps its own depth setting.
  mConfig.zBuffer = on;
  FlushBatch(false);
  if (!mTarget) mBackend.SetDepthTest(on);
}

void Renderer::SetTextureFilter(bool linear) {
  mConfig.textureFilter = linear;
  FlushBatch(false);
  mBackend.SetTextureFilter(linear);
}

void Renderer::SetClampTextures(bool clamp) {
  // An unchanged setting sends nothing and keeps the batch going.
  if (clamp == mConfig.clampTextures) return;
  FlushBatch(false);
  mConfig.clampTextures = clamp;
  mBackend.SetTextureClamp(clamp);
}

void Renderer::SetStencilTest(bool on) {
  if (on == mConfig.stencilTest) return;
  FlushBatch(false);
  mConfig.stencilTest = on;
  mBackend.SetStencilTest(on);
}

void Renderer::SetStencilMode(int mode) {
  if (mode == mStencilMode) return;
  FlushBatch(false);
  mStencilMode = mode;
  // Modes outside 0..4 are remembered but not sent to the device.
  if (mode >= 0 && mode <= 4) mBackend.SetStencilMode(mode);
}

// ---------------------------------------------------------------------------
// Textures

size_t Renderer::TextureBytes() const {
  size_t bytes = 0;
  for (const luxTexture* t : mTextures)
    bytes += static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4u + t->copy.size() * sizeof(uint32_t);
  return bytes;
}

luxTexture* Renderer::CreateTexture(int w, int h) {
  if (w <= 0 || h <= 0 || w > mBackend.MaxTextureSize() || h > mBackend.MaxTextureSize()) {
    Report("Can't create texture");
    return nullptr;
  }
  // A new texture is transparent black; the copy serves the lock that fills it.
  std::vector<uint32_t> zeros(static_cast<size_t>(w) * h, 0u);
  luxTexture* t = CreateTextureFromPixels(w, h, zeros.data(), false, false);
  if (t) t->copy = std::move(zeros);
  return t;
}

luxTexture* Renderer::CreateTextureFromPixels(int w, int h, const uint32_t* argb, bool mipmaps, bool keepCopy,
                                              int recordedW, int recordedH) {
  if (w <= 0 || h <= 0 || w > mBackend.MaxTextureSize() || h > mBackend.MaxTextureSize()) {
    Report("Can't create texture");
    return nullptr;
  }
  const GpuTexture id = mBackend.CreateTexture(w, h, argb, mipmaps, false);
  if (!id) {
    Report("Can't create texture");
    // The driver's storage is not watched: a texture refused for lack of
    // memory ends the run in order (platform/os/OutOfMemory.h).
    lux::os::CheckHeadroom();
    return nullptr;
  }
  auto* t = new luxTexture;
  t->id = id;
  t->width = w;
  t->height = h;
  // Recorded sizes of zero or less fall back to the actual size.
  t->recordedW = recordedW > 0 ? recordedW : w;
  t->recordedH = recordedH > 0 ? recordedH : h;
  t->listed = true;
  t->keepCopy = keepCopy;
  // With keepCopy the pixels are copied so that locks can read them without a read back; a null
  // argb keeps no copy.
  if (keepCopy && argb) t->copy.assign(argb, argb + static_cast<size_t>(w) * h);
  mTextures.insert(t);
  return t;
}

bool Renderer::WriteTexturePixels(luxTexture* tex, int x, int y, int w, int h, const uint32_t* argb, int rowPitch) {
  // Refused for a render target's texture, during a lock or a frame write, and for a rectangle not
  // wholly inside. For example, x 20 with w 20 on a 32-wide texture ends at 40 and fails.
  if (!IsTexture(tex) || tex->target || tex->locked || tex->frameW || !argb || x < 0 || y < 0 || w <= 0 || h <= 0 ||
      x + w > tex->width || y + h > tex->height || rowPitch < w)
    return false;
  if (tex == mTex || tex == mTex2) FlushBatch(false);  // drawn with its old pixels
  // When a copy is held it is kept in step, so a later lock sees these pixels.
  if (!tex->copy.empty()) {
    for (int row = 0; row < h; ++row)
      std::copy(argb + static_cast<size_t>(row) * rowPitch, argb + static_cast<size_t>(row) * rowPitch + w,
                tex->copy.begin() + static_cast<size_t>(y + row) * tex->width + x);
  }
  mBackend.UpdateTexture(tex->id, x, y, w, h, argb, rowPitch);
  return true;
}

bool Renderer::WriteVideoPicture(luxTexture* tex, const luxVideoPicture& picture) {
  if (!IsTexture(tex) || tex->target || tex->locked || tex->frameW || picture.width <= 0 || picture.height <= 0 ||
      picture.width > tex->width || picture.height > tex->height)
    return false;
  if (tex == mTex || tex == mTex2) FlushBatch(false);  // drawn with its old pixels
  if (!mBackend.ConvertVideoPicture(tex->id, picture)) return false;
  // The pixels are the device's now: a lock reads them from there.
  tex->copy.clear();
  tex->copy.shrink_to_fit();
  tex->keepCopy = false;
  return true;
}

// Starts a frame write. The caller writes the upper-left w × h pixels at the returned place, rows
// *rowPitch apart, then calls EndFrameWrite. Until then, frameW blocks locks and other writes.
uint32_t* Renderer::BeginFrameWrite(luxTexture* tex, int w, int h, int* rowPitch) {
  if (!IsTexture(tex) || tex->target || tex->locked || tex->frameW || w <= 0 || h <= 0 || w > tex->width ||
      h > tex->height)
    return nullptr;
  if (tex == mTex || tex == mTex2) FlushBatch(false);  // drawn with its old pixels
  // The device's place is tried first; without it, the CPU copy becomes the place.
  uint32_t* place = mBackend.MapTextureWrite(tex->id, w, h);
  tex->frameOnDevice = place != nullptr;
  if (place) {
    // The pixels are the device's now: a lock reads them from there.
    tex->copy.clear();
    tex->copy.shrink_to_fit();
    tex->keepCopy = false;
    *rowPitch = w;
  } else {
    // The copy, kept whole (the next frame is written there too): read first if
    // it was let go, for the pixels outside the frame.
    const size_t pixels = static_cast<size_t>(tex->width) * tex->height;
    if (tex->copy.size() != pixels) {
      tex->copy.resize(pixels);
      if (!mBackend.ReadTexture(tex->id, tex->width, tex->height, tex->copy.data()))
        std::fill(tex->copy.begin(), tex->copy.end(), 0u);
    }
    tex->keepCopy = true;
    place = tex->copy.data();
    *rowPitch = tex->width;
  }
  tex->frameW = w;
  tex->frameH = h;
  return place;
}

void Renderer::EndFrameWrite(luxTexture* tex) {
  if (!IsTexture(tex) || !tex->frameW) return;
  if (tex == mTex || tex == mTex2) FlushBatch(false);
  // From the copy, only the frame's upper-left rectangle is uploaded, with rows a whole texture
  // width apart.
  if (tex->frameOnDevice)
    mBackend.UnmapTextureWrite(tex->id);
  else
    mBackend.UpdateTexture(tex->id, 0, 0, tex->frameW, tex->frameH, tex->copy.data(), tex->width);
  tex->frameW = tex->frameH = 0;
}

void Renderer::FreeTexture(luxTexture* tex) {
  if (!tex || !mTextures.count(tex)) return;
  if (tex->target) return;  // a render target's texture goes with its target
  if (tex == mTex || tex == mTex2) {
    // Primitives waiting in the batch still use it.
    FlushBatch(false);
    if (tex == mTex) BindStage(0, nullptr);
    if (tex == mTex2) BindStage(1, nullptr);
  }
  // Erased from mTextures before deletion, so BindStage and FreeTexture refuse the stale handle
  // afterwards.
  mTextures.erase(tex);
  mBackend.DeleteTexture(tex->id);
  delete tex;
}

int Renderer::GetTextureWidth(luxTexture* tex, bool recorded) const {
  if (!IsTexture(tex)) return 0;
  if (recorded) return tex->listed ? tex->recordedW : 0;
  return tex->width;
}

int Renderer::GetTextureHeight(luxTexture* tex, bool recorded) const {
  if (!IsTexture(tex)) return 0;
  if (recorded) return tex->listed ? tex->recordedH : 0;
  return tex->height;
}

// The recorded form gives a pixel count; the actual form gives bytes at four a pixel.
int Renderer::GetTextureSize(luxTexture* tex, bool recorded) const {
  if (!IsTexture(tex)) return 0;
  if (recorded) return tex->listed ? tex->recordedW * tex->recordedH : 0;
  return tex->width * tex->height * 4;
}

uint32_t* Renderer::LockTexture(luxTexture* tex, bool readOnly, int left, int top, int width, int height) {
  if (!IsTexture(tex)) return nullptr;
  // A zero width or height locks the whole texture.
  if (width == 0 || height == 0) {
    left = top = 0;
    width = tex->width;
    height = tex->height;
  }
  if (tex->locked || tex->frameW || left < 0 || top < 0 || width < 0 || height < 0 || left + width > tex->width ||
      top + height > tex->height) {
    Report("Can't lock texture");
    return nullptr;
  }
  const size_t pixels = static_cast<size_t>(tex->width) * tex->height;
  // A render target's pixels change whenever it is drawn into: read them afresh.
  if (tex->target || tex->copy.size() != pixels) {
    // Batched primitives for this target are drawn first so that the read includes them.
    if (tex->target && tex->target == mTarget) FlushBatch(false);
    tex->copy.resize(pixels);
    if (!mBackend.ReadTexture(tex->id, tex->width, tex->height, tex->copy.data())) {
      // A failed read leaves no copy, so the next lock reads again.
      tex->copy.clear();
      Report("Can't lock texture");
      return nullptr;
    }
  }
  tex->locked = true;
  tex->lockReadOnly = readOnly;
  tex->lockX = left;
  tex->lockY = top;
  tex->lockW = width;
  tex->lockH = height;
  // The copy holds the whole texture with rows tex->width apart: width 64, left 8, top 2 gives an
  // offset of 2 × 64 + 8 = 136.
  return tex->copy.data() + static_cast<size_t>(top) * tex->width + left;
}

void Renderer::UnlockTexture(luxTexture* tex) {
  if (!IsTexture(tex) || !tex->locked) return;
  if (!tex->lockReadOnly) {
    if (tex == mTex || tex == mTex2) FlushBatch(false);
    // Only the locked rectangle is uploaded, taken from the whole-width copy.
    mBackend.UpdateTexture(tex->id, tex->lockX, tex->lockY, tex->lockW, tex->lockH,
                           tex->copy.data() + static_cast<size_t>(tex->lockY) * tex->width + tex->lockX, tex->width);
  }
  tex->locked = false;
  // A texture whose pixels are read keeps its copy for the next read; one that is
  // only written (filled once after loading) does not hold its pixels twice.
  if (tex->lockReadOnly && !tex->target) tex->keepCopy = true;
  // A target's copy is always dropped, since its pixels change on the device.
  if (tex->target || !tex->keepCopy) {
    tex->copy.clear();
    tex->copy.shrink_to_fit();
  }
}

// ---------------------------------------------------------------------------
// Render targets

luxRenderTarget* Renderer::CreateRenderTarget(int w, int h, bool depth) {
  if (w <= 0 || h <= 0 || w > mBackend.MaxTextureSize() || h > mBackend.MaxTextureSize()) {
    Report("Can't create render target texture");
    return nullptr;
  }
  // Targets have the screen's format: no alpha channel, so they draw opaque.
  const GpuTexture id = mBackend.CreateTexture(w, h, nullptr, false, true);
  if (!id) {
    Report("Can't create render target texture");
    return nullptr;
  }
  // On failure the texture made for the framebuffer is deleted, so nothing is left behind.
  const GpuFramebuffer fb = mBackend.CreateFramebuffer(id, w, h, depth);
  if (!fb) {
    mBackend.DeleteTexture(id);
    Report(depth ? "Can't create render target depth buffer" : "Can't create render target texture");
    return nullptr;
  }
  auto* tex = new luxTexture;
  tex->id = id;
  tex->width = w;
  tex->height = h;
  auto* t = new luxRenderTarget;
  t->width = w;
  t->height = h;
  t->tex = tex;
  t->fb = fb;
  t->depth = depth;
  // The back link marks the texture as a target's: FreeTexture, pixel writes and frame writes
  // refuse it, and locks read it afresh.
  tex->target = t;
  // Listed among the textures, so it can be bound and locked like any other.
  mTextures.insert(tex);
  mTargets.insert(t);
  // The framebuffer was bound to be made: go back to the current one.
  mBackend.BindFramebuffer(mTarget ? mTarget->fb : 0);
  return t;
}

void Renderer::FreeRenderTarget(luxRenderTarget* target) {
  if (!target || !mTargets.count(target)) return;
  // Freeing the bound target returns drawing to the screen with the screen's depth setting and
  // whole clip; the view is left as it was.
  if (target == mTarget) {
    FlushBatch(false);
    mTarget = nullptr;
    mBackend.BindFramebuffer(0);
    mBackend.SetDepthTest(mConfig.zBuffer);
    LoadWholeClip();
  }
  luxTexture* tex = target->tex;
  if (tex == mTex || tex == mTex2) {
    FlushBatch(false);
    if (tex == mTex) BindStage(0, nullptr);
    if (tex == mTex2) BindStage(1, nullptr);
  }
  // The framebuffer is deleted before the texture it draws into.
  mBackend.DeleteFramebuffer(target->fb);
  mBackend.DeleteTexture(tex->id);
  mTextures.erase(tex);
  mTargets.erase(target);
  delete tex;
  delete target;
}

luxTexture* Renderer::GetTargetTexture(luxRenderTarget* target) const {
  if (!target || !mTargets.count(target)) return nullptr;
  return target->tex;
}

bool Renderer::ReadBackBuffer(std::vector<uint8_t>& bgra, int& width, int& height) {
  width = mGeometry.modeWidth;
  height = mGeometry.modeHeight;
  if (width <= 0 || height <= 0) return false;
  // A batch meant for the screen is drawn first; a batch for a bound target is left alone, since
  // it does not reach the back buffer.
  if (!mTarget) FlushBatch(false);
  bgra.resize(static_cast<size_t>(width) * height * 4);
  // The back buffer is read even while a target is bound; the target is bound again afterwards.
  if (mTarget) mBackend.BindFramebuffer(0);
  const bool ok = mBackend.ReadPixels(0, 0, width, height, reinterpret_cast<uint32_t*>(bgra.data()));
  if (mTarget) mBackend.BindFramebuffer(mTarget->fb);
  if (!ok) return false;
  // Every fourth byte is alpha (bytes B, G, R, A), and it is set to opaque.
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
  return true;
}

}  // namespace lux::gpu
