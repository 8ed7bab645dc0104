#pragma once
// Pure geometry of the picture on the display: how the logical screen is scaled and
// centred in the desktop-scaled full-screen mode, which window pixels a clipping
// rectangle covers, and the projection and view matrices. No device state here, so
// the mouse mapping and the tests use the same functions as the renderer.

namespace lux::gpu {

struct DisplayGeometry {
  float scale = 1.0f;                 // window pixels per game pixel
  int offX = 0, offY = 0;             // picture offset in the mode
  int marginX = 0, marginY = 0;       // window-pixel strips beside the content area
  int modeWidth = 0, modeHeight = 0;  // the back buffer's size
};

// desktopScaled: the desktop-scaled mode is active (the flag set and not windowed).
// Outside it everything is neutral and the mode is the screen size. A negative
// content size counts as the screen size.
DisplayGeometry ComputeDisplayGeometry(bool desktopScaled, int screenW, int screenH, int desktopW, int desktopH,
                                       int contentW, int contentH);

struct ClipResult {
  int vx = 0, vy = 0, vw = 0, vh = 0;  // viewport, pixels of the bound surface
  int px = 0, py = 0, pw = 0, ph = 0;  // projection rectangle
  float ox = 0, oy = 0;                // projection offsets
};

// The viewport and projection of a clipping rectangle in game coordinates (a width
// of 0 selects the whole content area). surfaceW/H > 0: a render target of that
// surface size is bound (its drawing is never scaled); otherwise the screen.
ClipResult ComputeClip(const DisplayGeometry& g, int screenW, int screenH, int x, int y, int w, int h, int surfaceW = 0,
                       int surfaceH = 0);

// 4x4 matrices, row-major, applied to row vectors (v' = v * M).
struct Matrix4 {
  float m[16];
  static Matrix4 Identity();
  Matrix4 operator*(const Matrix4& b) const;
};

// Projection: scale by (sx, sy), translate by (ox, oy), then the orthographic
// projection of the rectangle x..x+w, -(y+h)..-y onto clip space (depth 0..1 onto
// the device's range). Pixel centres fall on texel centres without any shift.
Matrix4 MakeProjection(int x, int y, int w, int h, float ox, float oy, float sx, float sy);

// View: translate by (-x, -y), scale by (hs, vs), rotate by -rot about z,
// translate by (x + dx, y + dy). A vertical scale of 0 gives identity.
Matrix4 MakeViewTransform(float x, float y, float dx, float dy, float rot, float hs, float vs);

}  // namespace lux::gpu
