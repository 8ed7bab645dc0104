#include "Orrery/Engine/GameObjectGeometry.h"

#include <algorithm>
#include <cmath>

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

bool Opaque(const CAnimation& picture, float sx, float sy, int x, int y, int threshold) {
  ++gTexelReads;
  uint8_t alpha = 0;
  return GetTextureAlphaAt(picture.GetTexture(), static_cast<int>(sx) + x, static_cast<int>(sy) + y, alpha) &&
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
  const int width = static_cast<int>(pw), height = static_cast<int>(ph);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!Opaque(p, px, py, x, y, threshold)) continue;
      const luxVector t = ScreenToTexture(otherFrame, TextureToScreen(scannedFrame, luxVector(float(x), float(y))));
      if (!(t.x >= 0 && t.y >= 0 && t.x < qw && t.y < qh)) continue;
      if (Opaque(q, qx, qy, static_cast<int>(t.x), static_cast<int>(t.y), threshold)) return true;
    }
  }
  return false;
}

unsigned long IntersectTexelReads() { return gTexelReads; }

}  // namespace Orrery
