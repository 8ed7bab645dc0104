/*
 * Draws stencil masks. Init sets up a quad whose blend leaves the colour buffer untouched, so only
 * the stencil is written. Draw places the quad around its hot spot and switches the stencil test
 * for its mode before handing it to the platform. CAnimationMask keeps its own copy of a mask and
 * draws it inside its clipping with its screen transform; for type 3 a screen-sized subtracting
 * mask follows the entity's own.
 */
#include "Orrery/Engine/Mask.h"

#include <cmath>

#include "framework/Engine.h"
#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxSprite.h"

namespace {

// The custom blend that leaves the colour buffer as it is: source zero, destination one.
constexpr int kNoColourBlend = LUX_BLEND_CUSTOM | LUX_BLEND_SRC_ZERO | LUX_BLEND_DST_ONE;

}  // namespace

luxMask::luxMask() {
  LUX* lux = SOLVFramework::GetPlatform();
  // Without a platform the mask has size 0.
  const float w = lux ? static_cast<float>(lux->System_GetValue(ScreenWidth)) : 0.0f;
  const float h = lux ? static_cast<float>(lux->System_GetValue(ScreenHeight)) : 0.0f;
  Init(w, h, 0xFFFFFFFFu);
}

luxMask::luxMask(float w, float h) { Init(w, h, 0x9FFFFFFFu); }

void luxMask::Init(float w, float h, uint32_t colour) {
  InitQuad(quad);
  for (luxQuadVertex& v : quad.v) {
    v.z = 0.5f;
    v.col = colour;
  }
  quad.blend = kNoColourBlend;
  quad.stencilMode = 0;
  quad.clampTextures = true;
  width = w;
  height = h;
}

void luxMask::Draw(float x, float y, float angle, float sx, float sy) {
  LUX* lux = SOLVFramework::GetPlatform();
  if (!lux) return;
  if (sy == 0.0f) sy = sx;
  // The hot spot is the pivot: width 100, hotX 50 and sx 2 put the corners at -100 and 100 around
  // x. Corners run top-left, top-right, bottom-right, bottom-left.
  const float x1 = -hotX * sx, y1 = -hotY * sy;
  const float x2 = (width - hotX) * sx, y2 = (height - hotY) * sy;
  const float cx[4] = {x1, x2, x2, x1};
  const float cy[4] = {y1, y1, y2, y2};
  const float cs = std::cos(angle), sn = std::sin(angle);
  for (int i = 0; i < 4; ++i) {
    if (angle == 0.0f) {
      quad.v[i].x = x + cx[i];
      quad.v[i].y = y + cy[i];
    } else {
      quad.v[i].x = x + cx[i] * cs - cy[i] * sn;
      quad.v[i].y = y + cy[i] * cs + cx[i] * sn;
    }
  }
  // The stencil switch comes before the quad: it is drawn with the test on,
  // into the freshly cleared stencil (the platform draws its pending pictures
  // before it switches, so they keep the state they were drawn under).
  const int mode = quad.stencilMode;
  if (mode == 0) {
    lux->System_SetFlag(StencilTest, false);
  } else {
    // Clearing only when the test was off lets masks drawn in a row build on one stencil. A mode
    // outside 0 to 4 turns the test on without clearing.
    if (mode >= 1 && mode <= 4 && !lux->System_GetFlag(StencilTest))
      lux->Gfx_ClearBuffers(0, 1.0f, (mode == 2 || mode == 3) ? 1 : 0, LUX_CLEAR_STENCIL);
    lux->System_SetFlag(StencilTest, true);
  }
  lux->Gfx_DrawQuad(quad);
}

namespace Orrery {

CAnimationMask::CAnimationMask() : mSecondMask(std::make_unique<luxMask>()) { mSecondMask->SetStencilMode(4); }

// The copy keeps the given mask's stencil mode, so a SetType made before SetMask is replaced by
// it; the type takes effect only when set afterwards.
void CAnimationMask::SetMask(const CMask* mask) {
  if (!mask || mask == mMask.get()) return;
  mMask = std::make_unique<CMask>(*mask);
}

void CAnimationMask::SetType(int type) {
  mType = type;
  if (mMask) mMask->SetStencilMode(type);
}

void CAnimationMask::Update(float) { ClipToVisibleRect(GetScrX(), GetScrY(), GetScrScaleX(), GetScrScaleY()); }

void CAnimationMask::Render() {
  if (!mMask) return;
  BeginClipping();
  const CEntity* parent = GetParent();
  const float angle = parent ? parent->GetScrAngle() + GetAngle() : GetAngle();
  const float sx = parent ? parent->GetScrScaleX() * GetScaleX() : GetScaleX();
  const float sy = parent ? parent->GetScrScaleY() * GetScaleY() : GetScaleY();
  mMask->Draw(GetScrX(), GetScrY(), angle, sx, sy);
  // Drawn at the origin with no hot spot, so it covers the whole screen.
  if (mType == 3) mSecondMask->Draw(0.0f, 0.0f);
  EndClipping();
}

CMask* CreateMask(float w, float h) { return new CMask(w, h); }

CAnimationMask* CreateAnimationMask(const std::string& name, const CMask* mask, float x, float y, float z, float angle,
                                    float sx, float sy) {
  auto* e = new CAnimationMask();
  e->SetMask(mask);
  PlaceEntity(e, name, x, y, z, angle, sx, sy);
  return e;
}

}  // namespace Orrery
