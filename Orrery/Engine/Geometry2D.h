#pragma once
// 2D geometry used by visual entities: an affine matrix on row vectors, plain
// rectangles (x, y, width, height) where the all-zero rectangle means "none",
// point rotation and the mouse position.

#include "platform/core/luxTypes.h"

struct Transform2D {
  // A point (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  void SetIdentity() { *this = Transform2D(); }
  void Set(float na, float nb, float nc, float nd, float ntx, float nty) {
    a = na;
    b = nb;
    c = nc;
    d = nd;
    tx = ntx;
    ty = nty;
  }
  // this := this x other (this transformation, then other's).
  void Multiply(const Transform2D& o);
  void Translate(float x, float y);
  void Scale(float sx, float sy);
  void Rotate(float angle);
  luxVector ApplyToPoint(float x, float y) const { return luxVector(a * x + c * y + tx, b * x + d * y + ty); }
  // Maps the x and y of the four vertices of a quad in place.
  void Apply(luxQuadRecord& quad) const;
};

namespace Orrery {

struct SRect2D {
  float x = 0, y = 0, width = 0, height = 0;
  SRect2D() = default;
  SRect2D(float ax, float ay, float w, float h) : x(ax), y(ay), width(w), height(h) {}
  float Right() const { return x + width; }
  float Bottom() const { return y + height; }
  bool operator==(const SRect2D& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
  bool operator!=(const SRect2D& r) const { return !(*this == r); }
};

extern const SRect2D kNoRect;

bool IsNoRect(const SRect2D& r);
bool IsNoPoint(const luxVector& p);
SRect2D RectUnion(const SRect2D& a, const SRect2D& b);
SRect2D RectIntersection(const SRect2D& a, const SRect2D& b);
bool RectsIntersect(const SRect2D& a, const SRect2D& b);
void RotatePointAround(luxVector& point, const luxVector& centre, float angle);

// The mouse position in game coordinates, as the platform stores it.
luxVector GetMousePosVector();
// Moves the system cursor to a point in game coordinates.
void SetMousePos(float x, float y);

}  // namespace Orrery
