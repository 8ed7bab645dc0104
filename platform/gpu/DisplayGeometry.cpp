#include "platform/gpu/DisplayGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lux::gpu {

DisplayGeometry ComputeDisplayGeometry(bool desktopScaled, int W, int H, int DW, int DH, int CW, int CH) {
  DisplayGeometry g;
  if (CW < 0 || CH < 0) {
    CW = W;
    CH = H;
  }
  if (!desktopScaled || W <= 0 || H <= 0) {
    g.modeWidth = W;
    g.modeHeight = H;
    return g;
  }
  const float s =
      std::min(static_cast<float>(DW) / static_cast<float>(W), static_cast<float>(DH) / static_cast<float>(H));
  g.scale = s;
  g.offX = static_cast<int>((static_cast<float>(DW) - s * static_cast<float>(W)) * 0.5f);
  g.offY = static_cast<int>((static_cast<float>(DH) - s * static_cast<float>(H)) * 0.5f);
  g.marginX = std::max(static_cast<int>(s * static_cast<float>(W - CW) * 0.5f), -g.offX);
  g.marginY = std::max(static_cast<int>(s * static_cast<float>(H - CH) * 0.5f), -g.offY);
  g.modeWidth = DW;
  g.modeHeight = DH;
  return g;
}

namespace {

// A float (or double) as an int: truncated toward zero, saturated at the int
// range, NaN as 0. A clipping rectangle may hold any int (scripts give them),
// so its scaled corners may lie far beyond the int range.
int SaturatedInt(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int SaturatedInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

ClipResult ComputeClip(const DisplayGeometry& screen, int W, int H, int x, int y, int w, int h, int surfaceW,
                       int surfaceH) {
  const bool target = surfaceW > 0 && surfaceH > 0;
  // A render target is drawn unscaled whatever the screen's mode.
  const DisplayGeometry g = target ? DisplayGeometry{} : screen;
  const float s = g.scale;
  const int ex = g.marginX, ey = g.marginY;
  if (w == 0) {
    x = SaturatedInt(ex / s);
    y = SaturatedInt(ey / s);
    w = SaturatedInt(W - 2 * ex / s);
    h = SaturatedInt(H - 2 * ey / s);
  }
  // The corners in float as always (s * x rounds as it did), each saturated
  // to an int; the sums and differences below in 64 bits, so that a rectangle
  // of any ints (reaching past the int range with its size) is cut to the
  // content area without an overflow.
  int64_t px = SaturatedInt(s * x - ex), py = SaturatedInt(s * y - ey);
  int64_t pw = SaturatedInt(s * w), ph = SaturatedInt(s * h);
  int64_t vx = SaturatedInt(s * x + g.offX), vy = SaturatedInt(s * y + g.offY);
  int64_t vw = pw, vh = ph;

  const int64_t Lx = static_cast<int64_t>(g.offX) + ex, Ly = static_cast<int64_t>(g.offY) + ey;
  int64_t cw, ch;
  if (target) {
    cw = surfaceW;
    ch = surfaceH;
  } else {
    cw = SaturatedInt(s * W - 2 * ex);
    ch = SaturatedInt(s * H - 2 * ey);
  }
  if (vx < Lx) {
    vw -= Lx - vx;
    vx = Lx;
  }
  if (vy < Ly) {
    vh -= Ly - vy;
    vy = Ly;
  }
  if (vx > Lx + cw) {
    vx = Lx + cw;
    vw = 0;
  }
  if (vy > Ly + ch) {
    vy = Ly + ch;
    vh = 0;
  }
  if (vx + vw > Lx + cw) vw = Lx + cw - vx;
  if (vy + vh > Ly + ch) vh = Ly + ch - vy;
  if (vw < 0) vw = 0;
  if (vh < 0) vh = 0;

  if (px < 0) {
    pw += px;
    px = 0;
  }
  if (py < 0) {
    ph += py;
    py = 0;
  }
  if (px + pw > cw) pw = cw - px;
  if (py + ph > ch) ph = ch - py;

  ClipResult r;
  r.vx = SaturatedInt(vx);
  r.vy = SaturatedInt(vy);
  r.vw = SaturatedInt(vw);
  r.vh = SaturatedInt(vh);
  r.px = SaturatedInt(px);
  r.py = SaturatedInt(py);
  r.pw = SaturatedInt(pw);
  r.ph = SaturatedInt(ph);
  r.ox = static_cast<float>(-ex);
  r.oy = static_cast<float>(ey);
  return r;
}

Matrix4 Matrix4::Identity() {
  Matrix4 r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

Matrix4 Matrix4::operator*(const Matrix4& b) const {
  Matrix4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * b.m[k * 4 + j];
      r.m[i * 4 + j] = sum;
    }
  return r;
}

namespace {
Matrix4 Scaling(float sx, float sy) {
  Matrix4 r = Matrix4::Identity();
  r.m[0] = sx;
  r.m[5] = sy;
  return r;
}
Matrix4 Translation(float tx, float ty) {
  Matrix4 r = Matrix4::Identity();
  r.m[12] = tx;
  r.m[13] = ty;
  return r;
}
// Rotation about z for row vectors: x' = x cos a - y sin a, y' = x sin a + y cos a.
Matrix4 RotationZ(float a) {
  Matrix4 r = Matrix4::Identity();
  const float c = std::cos(a), s = std::sin(a);
  r.m[0] = c;
  r.m[1] = s;
  r.m[4] = -s;
  r.m[5] = c;
  return r;
}
}  // namespace

Matrix4 MakeProjection(int x, int y, int w, int h, float ox, float oy, float sx, float sy) {
  // The edges in 64 bits: x + w and -(y + h) of any ints.
  const float l = static_cast<float>(x), rgt = static_cast<float>(static_cast<int64_t>(x) + w);
  const float b = static_cast<float>(-(static_cast<int64_t>(y) + h)), t = static_cast<float>(-static_cast<int64_t>(y));
  Matrix4 ortho{};
  // (A size lost in the float of a far edge leaves the projection empty too.)
  if (w != 0 && h != 0 && rgt != l && t != b) {
    ortho.m[0] = 2.0f / (rgt - l);
    ortho.m[5] = 2.0f / (t - b);
    ortho.m[12] = (l + rgt) / (l - rgt);
    ortho.m[13] = (t + b) / (b - t);
  }
  // Depth 0..1 onto clip space -1..1.
  ortho.m[10] = 2.0f;
  ortho.m[14] = -1.0f;
  ortho.m[15] = 1.0f;
  return Scaling(sx, sy) * Translation(ox, oy) * ortho;
}

Matrix4 MakeViewTransform(float x, float y, float dx, float dy, float rot, float hs, float vs) {
  if (vs == 0.0f) return Matrix4::Identity();
  return Translation(-x, -y) * Scaling(hs, vs) * RotationZ(-rot) * Translation(x + dx, y + dy);
}

}  // namespace lux::gpu
