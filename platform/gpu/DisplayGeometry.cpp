#include "platform/gpu/DisplayGeometry.h"

#include <algorithm>
#include <cmath>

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

ClipResult ComputeClip(const DisplayGeometry& screen, int W, int H, int x, int y, int w, int h, int surfaceW,
                       int surfaceH) {
  const bool target = surfaceW > 0 && surfaceH > 0;
  // A render target is drawn unscaled whatever the screen's mode.
  const DisplayGeometry g = target ? DisplayGeometry{} : screen;
  const float s = g.scale;
  const int ex = g.marginX, ey = g.marginY;
  if (w == 0) {
    x = static_cast<int>(ex / s);
    y = static_cast<int>(ey / s);
    w = static_cast<int>(W - 2 * ex / s);
    h = static_cast<int>(H - 2 * ey / s);
  }
  ClipResult r;
  r.px = static_cast<int>(s * x - ex);
  r.py = static_cast<int>(s * y - ey);
  r.pw = static_cast<int>(s * w);
  r.ph = static_cast<int>(s * h);
  r.vx = static_cast<int>(s * x + g.offX);
  r.vy = static_cast<int>(s * y + g.offY);
  r.vw = r.pw;
  r.vh = r.ph;

  const int Lx = g.offX + ex, Ly = g.offY + ey;
  int cw, ch;
  if (target) {
    cw = surfaceW;
    ch = surfaceH;
  } else {
    cw = static_cast<int>(s * W - 2 * ex);
    ch = static_cast<int>(s * H - 2 * ey);
  }
  if (r.vx < Lx) {
    r.vw -= Lx - r.vx;
    r.vx = Lx;
  }
  if (r.vy < Ly) {
    r.vh -= Ly - r.vy;
    r.vy = Ly;
  }
  if (r.vx > Lx + cw) {
    r.vx = Lx + cw;
    r.vw = 0;
  }
  if (r.vy > Ly + ch) {
    r.vy = Ly + ch;
    r.vh = 0;
  }
  if (r.vx + r.vw > Lx + cw) r.vw = Lx + cw - r.vx;
  if (r.vy + r.vh > Ly + ch) r.vh = Ly + ch - r.vy;
  if (r.vw < 0) r.vw = 0;
  if (r.vh < 0) r.vh = 0;

  if (r.px < 0) {
    r.pw += r.px;
    r.px = 0;
  }
  if (r.py < 0) {
    r.ph += r.py;
    r.py = 0;
  }
  if (r.px + r.pw > cw) r.pw = cw - r.px;
  if (r.py + r.ph > ch) r.ph = ch - r.py;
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
  const float l = static_cast<float>(x), rgt = static_cast<float>(x + w);
  const float b = static_cast<float>(-(y + h)), t = static_cast<float>(-y);
  Matrix4 ortho{};
  if (w != 0 && h != 0) {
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
