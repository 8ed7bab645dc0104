// Small drawing operations for rectangles, lines and crosses, used for
// diagnostics (the developer console draws its background with DrawDebugRect).
// Rectangles are x, y, width, height unless they are given by two corners.
// Main thread, inside a frame.
#pragma once

#include <cstdint>

#include "platform/core/luxTypes.h"

struct luxQuadRecord;

// Four lines around the rectangle (depth 0.5).
void DrawRectOutline(float x, float y, float width, float height, uint32_t colour);
// One untextured translucent quad over the rectangle: every corner 0xAA00000F,
// colour added and alpha blended.
void DrawDebugRect(float x, float y, float width, float height);
// The rectangle given by two corners, mapped by (a, b, c, d, tx, ty):
// x' = a*x + c*y + tx, y' = b*x + d*y + ty; four lines joining the corners.
void DrawTransformedRectOutline(float a, float b, float c, float d, float tx, float ty, float x1, float y1, float x2,
                                float y2, uint32_t colour);
// Two 20-pixel diagonals crossing at (x, y).
void DrawCross(float x, float y, uint32_t colour);

// Rectangles given by two corners.
inline float RectMinX(const luxRect& r) { return r.x1 < r.x2 ? r.x1 : r.x2; }
inline float RectMaxX(const luxRect& r) { return r.x1 < r.x2 ? r.x2 : r.x1; }
inline float RectMinY(const luxRect& r) { return r.y1 < r.y2 ? r.y1 : r.y2; }
inline float RectMaxY(const luxRect& r) { return r.y1 < r.y2 ? r.y2 : r.y1; }
inline luxVector RectTopLeft(const luxRect& r) { return luxVector(RectMinX(r), RectMinY(r)); }
inline luxVector RectTopRight(const luxRect& r) { return luxVector(RectMaxX(r), RectMinY(r)); }
inline luxVector RectBottomLeft(const luxRect& r) { return luxVector(RectMinX(r), RectMaxY(r)); }
inline luxVector RectBottomRight(const luxRect& r) { return luxVector(RectMaxX(r), RectMaxY(r)); }

// Corner positions (x, y), (x + w, y), (x + w, y + h), (x, y + h) of a quad.
void SetQuadRect(float x, float y, float width, float height, luxQuadRecord& quad);
// The same colour at all four corners.
void SetQuadColor(uint32_t colour, luxQuadRecord& quad);
