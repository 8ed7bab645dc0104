#pragma once
// A drawing record for an axis-aligned quad at (x, y) of w x h, one colour, both
// textures over the whole quad (u, v from 0 at the upper left to 1).

#include <cstdint>

#include "platform/gpu/GfxTypes.h"

namespace testsupport {

inline luxQuadRecord QuadRecord(float x, float y, float w, float h, uint32_t color, luxTexture* tex = nullptr,
                                int blend = 2) {
  luxQuadRecord q;
  const float xy[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    q.v[i].x = xy[i][0];
    q.v[i].y = xy[i][1];
    q.v[i].z = 0.5f;
    q.v[i].col = color;
    q.v[i].tx = q.v[i].tx2 = uv[i][0];
    q.v[i].ty = q.v[i].ty2 = uv[i][1];
  }
  q.tex = tex;
  q.blend = blend;
  return q;
}

}  // namespace testsupport
