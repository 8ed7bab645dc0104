/*
 * Keeps a clip rectangle as corners (x1, y1, x2, y2). Around an entity's drawing, it sets that
 * rectangle as the platform's integer clip and then clears it. Both calls do nothing while
 * clipping is off.
 */
#include "Orrery/Engine/RenderClipper.h"

#include <cmath>
#include <limits>

#include "framework/Engine.h"
#include "platform/core/LUX.h"
#include "platform/core/LUX_Impl.h"

namespace Orrery {

namespace {

int TruncToInt(float v) {
  // NaN is the only value not equal to itself; it becomes 0.
  if (!(v == v)) return 0;
  // Values are truncated toward zero in double and then clamped to the int range, so -2.7 gives -2
  // and 1e20 gives INT_MAX.
  const double t = std::trunc(static_cast<double>(v));
  if (t > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (t < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}
}  // namespace

void CRenderClipper::SetClippingRect(float x, float y, float w, float h) {
  // Stored as corners: (10, 20, 100, 50) becomes (10, 20)-(110, 70).
  mClippingRect = luxRect(x, y, x + w, y + h);
  mClippingEnabled = true;
}

void CRenderClipper::ClipToVisibleRect(float x, float y, float sx, float sy) {
  if (!(mVisibleWidth > 0.0f && mVisibleHeight > 0.0f)) return;
  // The visible sizes act as half sizes. With 100 x 50 at scale 1 around (400, 300), the clip is
  // (300, 250), 200 wide and 100 high.
  const float hw = mVisibleWidth * sx, hh = mVisibleHeight * sy;
  SetClippingRect(x - hw, y - hh, 2 * hw, 2 * hh);
}

void CRenderClipper::AssignClippingRect(const CRenderClipper* other) {
  if (!other) return;
  mClippingEnabled = other->mClippingEnabled;
  mClippingRect = other->mClippingRect;
}

void CRenderClipper::GetPlatformClip(int& x, int& y, int& w, int& h) const {
  x = TruncToInt(mClippingRect.x1);
  y = TruncToInt(mClippingRect.y1);
  // The width comes from the float difference, then truncation: x1 10.6 and x2 20.2 give x 10 and
  // w 9.
  w = TruncToInt(mClippingRect.x2 - mClippingRect.x1);
  h = TruncToInt(mClippingRect.y2 - mClippingRect.y1);
}

void CRenderClipper::BeginClipping() const {
  if (!mClippingEnabled) return;
  int x, y, w, h;
  GetPlatformClip(x, y, w, h);
  if (LUX* lux = SOLVFramework::GetPlatform()) lux->Gfx_SetClipRect(x, y, w, h);
}

void CRenderClipper::EndClipping() const {
  if (!mClippingEnabled) return;
  // No nesting: drawing returns to the whole content area.
  if (LUX* lux = SOLVFramework::GetPlatform()) lux->Gfx_SetClipRect(0, 0, 0, 0);
}

}  // namespace Orrery
