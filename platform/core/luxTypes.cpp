/*
 * Out-of-line members of the small value records: an approximate reciprocal square root that
 * MakeUnit normalises with, vector angles and rotation, rectangle growth and overlap tests, and
 * packing a float colour into 32-bit ARGB.
 */
#include "platform/core/luxTypes.h"

#include <cstring>

float FastInvSqrt(float s) {
  int32_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  bits = 0x5F3759DF - (bits >> 1);
  float r;
  std::memcpy(&r, &bits, sizeof r);
  return r * (1.5f - 0.4999f * s * r * r);
}

luxVector& luxVector::MakeUnit() {
  const float sq = x * x + y * y;
  if (sq == 0.0f) return *this;
  const float k = FastInvSqrt(sq);
  x *= k;
  y *= k;
  return *this;
}

// atan2 of the cross and dot products: from (1, 0) to (0, 1) this gives atan2(1, 0) = pi/2.
float luxVector::Angle(const luxVector& v) const { return std::atan2(x * v.y - y * v.x, x * v.x + y * v.y); }

luxVector& luxVector::Rotate(float a) {
  const float c = std::cos(a), s = std::sin(a);
  // Both results are computed from the old x and y, so neither field is written until both are
  // known.
  const float nx = x * c - y * s;
  const float ny = x * s + y * c;
  x = nx;
  y = ny;
  return *this;
}

void luxRect::AddPoint(float x, float y) {
  if (clean) {
    x1 = x2 = x;
    y1 = y2 = y;
    clean = false;
    return;
  }
  if (x < x1) x1 = x;
  if (x > x2) x2 = x;
  if (y < y1) y1 = y;
  if (y > y2) y2 = y;
}

bool luxRect::Overlaps(const luxRect& r) const {
  // Compares doubled centre distance with summed widths: [0,2] and [2,4] give |2 - 6| = 4, not
  // below 2 + 2, so they do not overlap.
  return std::fabs((x1 + x2) - (r.x1 + r.x2)) < (x2 - x1) + (r.x2 - r.x1) &&
         std::fabs((y1 + y2) - (r.y1 + r.y2)) < (y2 - y1) + (r.y2 - r.y1);
}

uint32_t luxFloatColor::ColorToHW() const {
  // Truncated components added in 32-bit unsigned arithmetic: out-of-range values
  // wrap into their neighbours instead of being clamped.
  const uint32_t A = static_cast<uint32_t>(static_cast<int32_t>(a * 255.0f));
  const uint32_t R = static_cast<uint32_t>(static_cast<int32_t>(r * 255.0f));
  const uint32_t G = static_cast<uint32_t>(static_cast<int32_t>(g * 255.0f));
  const uint32_t B = static_cast<uint32_t>(static_cast<int32_t>(b * 255.0f));
  return A * 16777216u + R * 65536u + G * 256u + B;
}
