#pragma once
// Small value records shared by the drawing classes and the scripts: a 2D vector,
// a rectangle that grows point by point, a colour of four floats, and helpers for
// 32-bit ARGB colours. The records of drawn primitives (vertices, quads, meshes)
// and the opaque texture handles come with them from platform/gpu/GfxTypes.h.

#include <cmath>
#include <cstdint>

#include "platform/gpu/GfxTypes.h"

// 1 / sqrt(s) with one Newton step; accurate to about 0.17 % and slightly low near
// exact squares. The particle systems use the same step.
float FastInvSqrt(float s);

struct luxVector {
  float x = 0.0f;
  float y = 0.0f;

  luxVector() = default;
  luxVector(float ax, float ay) : x(ax), y(ay) {}

  luxVector operator-() const { return luxVector(-x, -y); }
  luxVector operator+(const luxVector& v) const { return luxVector(x + v.x, y + v.y); }
  luxVector operator-(const luxVector& v) const { return luxVector(x - v.x, y - v.y); }
  luxVector operator*(float s) const { return luxVector(x * s, y * s); }
  luxVector operator/(float s) const { return luxVector(x / s, y / s); }
  luxVector& operator+=(const luxVector& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  luxVector& operator-=(const luxVector& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  luxVector& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  bool operator==(const luxVector& v) const { return x == v.x && y == v.y; }
  bool operator!=(const luxVector& v) const { return !(*this == v); }

  float DotProduct(const luxVector& v) const { return x * v.x + y * v.y; }
  float Length() const { return std::sqrt(x * x + y * y); }
  // Scales to (about) unit length; a zero vector stays zero.
  luxVector& MakeUnit();
  // Direction of the vector: atan2(y, x).
  float Angle() const { return std::atan2(y, x); }
  // Signed angle from this vector to v (positive turns from x towards y).
  float Angle(const luxVector& v) const;
  // Rotates in place by a radians and returns the vector itself.
  luxVector& Rotate(float a);
};

inline luxVector operator*(float s, const luxVector& v) { return v * s; }

struct luxRect {
  float x1 = 0.0f, y1 = 0.0f;  // top-left
  float x2 = 0.0f, y2 = 0.0f;  // bottom-right
  bool clean = true;           // holds no point yet

  luxRect() = default;
  luxRect(float ax1, float ay1, float ax2, float ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2), clean(false) {}

  void Reset() { clean = true; }
  // Grows the rectangle to hold the point; the first point after Reset is the
  // whole rectangle.
  void AddPoint(float x, float y);
  // Right and bottom edges are outside.
  bool ContainsPoint(float x, float y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
  // Touching edges do not overlap.
  bool Overlaps(const luxRect& r) const;
};

struct luxFloatColor {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

  luxFloatColor() = default;
  luxFloatColor(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}

  luxFloatColor& operator+=(const luxFloatColor& c) {
    r += c.r;
    g += c.g;
    b += c.b;
    a += c.a;
    return *this;
  }
  luxFloatColor operator*(float s) const { return luxFloatColor(r * s, g * s, b * s, a * s); }

  // 32-bit ARGB: each component times 255, truncated, added without clamping (a
  // component outside 0..1 spills into its neighbour, as stored colours expect).
  uint32_t ColorToHW() const;
};

// 32-bit ARGB colour helpers.
constexpr uint32_t luxARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr uint32_t luxGetA(uint32_t c) { return c >> 24; }
constexpr uint32_t luxGetR(uint32_t c) { return (c >> 16) & 0xFFu; }
constexpr uint32_t luxGetG(uint32_t c) { return (c >> 8) & 0xFFu; }
constexpr uint32_t luxGetB(uint32_t c) { return c & 0xFFu; }
constexpr uint32_t luxSetA(uint32_t c, uint32_t a) { return (c & 0x00FFFFFFu) | ((a & 0xFFu) << 24); }
