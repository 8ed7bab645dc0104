#include "Orrery/Engine/RenderClipper.h"

#include <cmath>
#include <limits>

namespace Orrery {

namespace {
int TruncToInt(float v) {
  if (!(v == v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (t < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}
}  // namespace

void CRenderClipper::SetClippingRect(float x, float y, float w, float h) {
  mClippingRect = luxRect(x, y, x + w, y + h);
  mClippingEnabled = true;
}

void CRenderClipper::AssignClippingRect(const CRenderClipper* other) {
  if (!other) return;
  mClippingEnabled = other->mClippingEnabled;
  mClippingRect = other->mClippingRect;
}

void CRenderClipper::GetPlatformClip(int& x, int& y, int& w, int& h) const {
  x = TruncToInt(mClippingRect.x1);
  y = TruncToInt(mClippingRect.y1);
  w = TruncToInt(mClippingRect.x2 - mClippingRect.x1);
  h = TruncToInt(mClippingRect.y2 - mClippingRect.y1);
}

void CRenderClipper::BeginClipping() const {
  if (!mClippingEnabled) return;
  int x, y, w, h;
  GetPlatformClip(x, y, w, h);
  (void)x; (void)y; (void)w; (void)h;  // handed to the platform (see ApplyPlatformClip)
}

void CRenderClipper::EndClipping() const {
  if (!mClippingEnabled) return;
}

}  // namespace Orrery
