/*
 * Implements the affine matrix and the rectangle helpers, and asks the platform for the mouse.
 * Translate, Scale and Rotate each build a plain matrix and append it through Multiply, so each
 * call acts after the ones made before it. The rectangle helpers treat the all-zero rectangle as
 * "none", and union and intersection pass over it in favour of the other operand.
 */
#include "Orrery/Engine/Geometry2D.h"

#include "platform/core/LUX.h"

#include <algorithm>
#include <cmath>

// Row-vector product, so this transformation applies first. A scale by 2 (a = d = 2) times a
// translation by (5, 0) gives tx = 5, and (1, 0) maps to (7, 0). All six results are computed
// before Set because each one reads the old fields.
void Transform2D::Multiply(const Transform2D& o) {
  const float na = a * o.a + b * o.c;
  const float nb = a * o.b + b * o.d;
  const float nc = c * o.a + d * o.c;
  const float nd = c * o.b + d * o.d;
  const float ntx = tx * o.a + ty * o.c + o.tx;
  const float nty = tx * o.b + ty * o.d + o.ty;
  Set(na, nb, nc, nd, ntx, nty);
}

void Transform2D::Translate(float x, float y) {
  Transform2D t;
  t.Set(1, 0, 0, 1, x, y);
  Multiply(t);
}

void Transform2D::Scale(float sx, float sy) {
  Transform2D t;
  t.Set(sx, 0, 0, sy, 0, 0);
  Multiply(t);
}

void Transform2D::Rotate(float angle) {
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  Transform2D t;
  // Maps (1, 0) to (cos, sin), so an angle of pi/2 sends (1, 0) to (0, 1).
  t.Set(cs, sn, -sn, cs, 0, 0);
  Multiply(t);
}

void Transform2D::Apply(luxQuadRecord& quad) const {
  for (auto& v : quad.v) {
    const float x = v.x;
    const float y = v.y;
    v.x = a * x + c * y + tx;
    v.y = b * x + d * y + ty;
  }
}

namespace Orrery {

const SRect2D kNoRect(0, 0, 0, 0);

bool IsNoRect(const SRect2D& r) { return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0; }

bool IsNoPoint(const luxVector& p) { return p.x == 0 && p.y == 0; }

SRect2D RectUnion(const SRect2D& a, const SRect2D& b) {
  if (IsNoRect(a)) return b;
  if (IsNoRect(b)) return a;
  const float left = std::min(a.x, b.x);
  const float top = std::min(a.y, b.y);
  const float right = std::max(a.Right(), b.Right());
  const float bottom = std::max(a.Bottom(), b.Bottom());
  return SRect2D(left, top, right - left, bottom - top);
}

SRect2D RectIntersection(const SRect2D& a, const SRect2D& b) {
  if (IsNoRect(a)) return b;
  if (IsNoRect(b)) return a;
  const float left = std::max(a.x, b.x);
  const float top = std::max(a.y, b.y);
  const float right = std::min(a.Right(), b.Right());
  const float bottom = std::min(a.Bottom(), b.Bottom());
  // Rectangles that only touch give a width or height of 0 here rather than kNoRect.
  if (right - left < 0 || bottom - top < 0) return kNoRect;
  return SRect2D(left, top, right - left, bottom - top);
}

bool RectsIntersect(const SRect2D& a, const SRect2D& b) { return !IsNoRect(RectIntersection(a, b)); }

void RotatePointAround(luxVector& point, const luxVector& centre, float angle) {
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  const float dx = point.x - centre.x;
  const float dy = point.y - centre.y;
  point.x = centre.x + cs * dx - sn * dy;
  point.y = centre.y + sn * dx + cs * dy;
}

luxVector GetMousePosVector() {
  luxVector p(0.0f, 0.0f);
  // Falls back to (0, 0) when no interface is returned; the reference taken is released before
  // returning.
  if (LUX* lux = CreateLuxInterface(LUX_INTERFACE_VERSION)) {
    lux->GetMousePos(&p.x, &p.y);
    lux->ReleaseRef();
  }
  return p;
}

void SetMousePos(float x, float y) {
  if (LUX* lux = CreateLuxInterface(LUX_INTERFACE_VERSION)) {
    lux->Input_MoveCursorTo(x, y);
    lux->ReleaseRef();
  }
}

}  // namespace Orrery
