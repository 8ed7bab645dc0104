#include "Orrery/Engine/GameObjectGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/GameObjectBase.h"
#include "platform/pictures/TextureLoad.h"

namespace Orrery {

namespace {

unsigned long gTexelReads = 0;

struct SFrame {
  float sx, sy, angle, kx, ky, hx, hy;
};

SFrame FrameOf(const CGameObjectBase& o) {
  const SOLVFramework::CEntity* parent = o.GetParent();
  SFrame f;
  f.sx = o.GetScrX();
  f.sy = o.GetScrY();
  f.angle = (parent ? parent->GetScrAngle() : 0.0f) + o.GetAngle();
  f.kx = (parent ? parent->GetScrScaleX() : 1.0f) * o.GetScaleX();
  f.ky = (parent ? parent->GetScrScaleY() : 1.0f) * o.GetScaleY();
  const CAnimation* picture = o.GetAnimation();
  f.hx = picture ? picture->GetHotX() : 0.0f;
  f.hy = picture ? picture->GetHotY() : 0.0f;
  return f;
}

luxVector Rotated(float x, float y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return luxVector(x * c - y * s, x * s + y * c);
}

bool Invertible(const SFrame& f) { return f.kx != 0.0f && f.ky != 0.0f; }

// The conversions for a frame taken once (the scans below convert every texel).
luxVector LocalToScreen(const SFrame& f, const luxVector& point) {
  const luxVector r = Rotated(point.x * f.kx, point.y * f.ky, f.angle);
  return luxVector(r.x + f.sx, r.y + f.sy);
}

luxVector ScreenToLocal(const SFrame& f, const luxVector& point) {
  if (!Invertible(f)) return point;
  const luxVector r = Rotated(point.x - f.sx, point.y - f.sy, -f.angle);
  return luxVector(r.x / f.kx, r.y / f.ky);
}

luxVector ScreenToTexture(const SFrame& f, const luxVector& point) {
  if (!Invertible(f)) return point;
  const luxVector local = ScreenToLocal(f, point);
  return luxVector(local.x + f.hx, local.y + f.hy);
}

luxVector TextureToScreen(const SFrame& f, const luxVector& point) {
  return LocalToScreen(f, luxVector(point.x - f.hx, point.y - f.hy));
}

// A picture's number (a source rectangle's corner or size, which a script
// sets) as whole pixels: truncated, saturated at the int range, NaN as 0.
int WholePixels(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

bool Opaque(const CAnimation& picture, float sx, float sy, int x, int y, int threshold) {
  ++gTexelReads;
  // The sum in 64 bits: a corner near the int range plus the pixel lies
  // outside every texture.
  const int64_t tx = static_cast<int64_t>(WholePixels(sx)) + x, ty = static_cast<int64_t>(WholePixels(sy)) + y;
  if (tx < 0 || ty < 0 || tx > std::numeric_limits<int>::max() || ty > std::numeric_limits<int>::max()) return false;
  uint8_t alpha = 0;
  return GetTextureAlphaAt(picture.GetTexture(), static_cast<int>(tx), static_cast<int>(ty), alpha) &&
         alpha > threshold;
}

// Whether every corner of `from`'s picture lies on one side outside `to`'s.
bool Apart(const CGameObjectBase& from, const CGameObjectBase& to) {
  const CAnimation& p = *from.GetAnimation();
  const CAnimation& q = *to.GetAnimation();
  const SFrame fromFrame = FrameOf(from), toFrame = FrameOf(to);
  const float w = p.GetWidth(), h = p.GetHeight(), W = q.GetWidth(), H = q.GetHeight();
  const luxVector corners[4] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  int left = 0, right = 0, above = 0, below = 0;
  for (const luxVector& c : corners) {
    const luxVector t = ScreenToTexture(toFrame, TextureToScreen(fromFrame, c));
    left += t.x < 0;
    right += t.x >= W;
    above += t.y < 0;
    below += t.y >= H;
  }
  return left == 4 || right == 4 || above == 4 || below == 4;
}

}  // namespace

luxVector LocalToScreen(const CGameObjectBase& object, const luxVector& point) {
  return LocalToScreen(FrameOf(object), point);
}

luxVector ScreenToLocal(const CGameObjectBase& object, const luxVector& point) {
  return ScreenToLocal(FrameOf(object), point);
}

luxVector ScreenToTexture(const CGameObjectBase& object, const luxVector& point) {
  return ScreenToTexture(FrameOf(object), point);
}

luxVector TextureToScreen(const CGameObjectBase& object, const luxVector& point) {
  return TextureToScreen(FrameOf(object), point);
}

bool IsIntersect(const CGameObjectBase& a, const CGameObjectBase& b, int threshold) {
  if (!a.GetAnimation() || !b.GetAnimation()) return false;
  if (!Invertible(FrameOf(a)) || !Invertible(FrameOf(b))) return false;
  if (Apart(b, a) || Apart(a, b)) return false;
  const bool scanA = a.GetAnimation()->GetWidth() * a.GetAnimation()->GetHeight() <=
                     b.GetAnimation()->GetWidth() * b.GetAnimation()->GetHeight();
  const CGameObjectBase& scanned = scanA ? a : b;
  const CGameObjectBase& other = scanA ? b : a;
  const CAnimation& p = *scanned.GetAnimation();
  const CAnimation& q = *other.GetAnimation();
  const SFrame scannedFrame = FrameOf(scanned), otherFrame = FrameOf(other);
  float px = 0, py = 0, pw = 0, ph = 0, qx = 0, qy = 0, qw = 0, qh = 0;
  p.GetSourceRect(&px, &py, &pw, &ph);
  q.GetSourceRect(&qx, &qy, &qw, &qh);
  // The scan covers the part of the source rectangle that lies on the
  // picture's alpha copy (no pixel outside it is opaque): a rectangle a
  // script made huge, or placed near the int range's ends, counts no loop of
  // billions of pixels and no sum past the int range.
  int alphaW = 0, alphaH = 0;
  if (!GetTextureAlphaSize(p.GetTexture(), alphaW, alphaH)) return false;
  const int64_t sx = WholePixels(px), sy = WholePixels(py);
  const int64_t x0 = std::max<int64_t>(0, -sx), x1 = std::min<int64_t>(WholePixels(pw), alphaW - sx);
  const int64_t y0 = std::max<int64_t>(0, -sy), y1 = std::min<int64_t>(WholePixels(ph), alphaH - sy);
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      if (!Opaque(p, px, py, static_cast<int>(x), static_cast<int>(y), threshold)) continue;
      const luxVector t = ScreenToTexture(otherFrame, TextureToScreen(scannedFrame, luxVector(float(x), float(y))));
      if (!(t.x >= 0 && t.y >= 0 && t.x < qw && t.y < qh)) continue;
      if (Opaque(q, qx, qy, WholePixels(t.x), WholePixels(t.y), threshold)) return true;
    }
  }
  return false;
}

unsigned long IntersectTexelReads() { return gTexelReads; }

}  // namespace Orrery
