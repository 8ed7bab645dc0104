/*
 * Diagnostic drawing built on the LUX_Impl instance. Lines go through the Line wrapper at one
 * fixed depth. DrawDebugRect fills a quad record with SetQuadRect and SetQuadColor, then hands it
 * to Gfx_DrawQuad. When no instance exists, every call draws nothing.
 */
#include "platform/drawing/DebugDraw.h"

#include <algorithm>

#include "platform/core/LUX_Impl.h"

namespace {
constexpr float kLineDepth = 0.5f;

void Line(float x1, float y1, float x2, float y2, uint32_t colour) {
  // Each line fetches the instance itself, so a missing instance only skips that line.
  if (LUX_Impl* lux = LUX_Impl::Instance()) lux->Gfx_DrawLine(x1, y1, x2, y2, colour, kLineDepth);
}
}  // namespace

void SetQuadRect(float x, float y, float width, float height, luxQuadRecord& quad) {
  quad.v[0].x = x;
  quad.v[0].y = y;
  quad.v[1].x = x + width;
  quad.v[1].y = y;
  quad.v[2].x = x + width;
  quad.v[2].y = y + height;
  quad.v[3].x = x;
  quad.v[3].y = y + height;
}

void SetQuadColor(uint32_t colour, luxQuadRecord& quad) {
  for (luxQuadVertex& v : quad.v) v.col = colour;
}

void DrawRectOutline(float x, float y, float width, float height, uint32_t colour) {
  Line(x, y, x + width, y, colour);
  Line(x, y + height, x + width, y + height, colour);
  Line(x, y, x, y + height, colour);
  Line(x + width, y, x + width, y + height, colour);
}

void DrawDebugRect(float x, float y, float width, float height) {
  LUX_Impl* lux = LUX_Impl::Instance();
  if (lux == nullptr) return;
  luxQuadRecord quad;
  SetQuadRect(x, y, width, height, quad);
  SetQuadColor(0xAA00000Fu, quad);
  quad.blend = 3;  // colour added, alpha blended
  lux->Gfx_DrawQuad(quad);
}

void DrawTransformedRectOutline(float a, float b, float c, float d, float tx, float ty, float x1, float y1, float x2,
                                float y2, uint32_t colour) {
  // Sorting the corners lets either pair of opposite corners give the same outline, traced in one
  // fixed order.
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  // Affine map: with a = d = 1, b = c = 0 and tx = 5, the point (2, 3) goes to (7, 3).
  auto map = [&](float x, float y) { return luxVector(a * x + c * y + tx, b * x + d * y + ty); };
  const luxVector p0 = map(minX, minY), p1 = map(maxX, minY), p2 = map(maxX, maxY), p3 = map(minX, maxY);
  Line(p0.x, p0.y, p1.x, p1.y, colour);
  Line(p1.x, p1.y, p2.x, p2.y, colour);
  Line(p2.x, p2.y, p3.x, p3.y, colour);
  Line(p3.x, p3.y, p0.x, p0.y, colour);
}

void DrawCross(float x, float y, uint32_t colour) {
  // Each diagonal reaches 10 pixels either way from the centre.
  Line(x - 10, y - 10, x + 10, y + 10, colour);
  Line(x - 10, y + 10, x + 10, y - 10, colour);
}
