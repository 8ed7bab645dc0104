#pragma once
// A mixin that clips an entity's own drawing to a rectangle: its Render calls
// BeginClipping before drawing and EndClipping after. There is no nesting: ending
// a clip returns drawing to the whole screen.

#include "platform/core/luxTypes.h"

namespace Orrery {

class CRenderClipper {
 public:
  CRenderClipper() = default;
  virtual ~CRenderClipper() = default;

  virtual void SetClippingRect(float x, float y, float w, float h);
  virtual void SetVisibleRect(float w, float h) {
    mVisibleWidth = w;
    mVisibleHeight = h;
  }
  virtual void ResetClippingRect() { mClippingEnabled = false; }
  virtual void AssignClippingRect(const CRenderClipper* other);
  // With a visible rect set (both sizes above zero), clips to it around the
  // centre (x, y), its half sizes scaled by (sx, sy); otherwise changes nothing.
  void ClipToVisibleRect(float x, float y, float sx, float sy);
  virtual bool IsClippingEnabled() const { return mClippingEnabled; }

  const luxRect& GetClippingRect() const { return mClippingRect; }
  float GetVisibleWidth() const { return mVisibleWidth; }
  float GetVisibleHeight() const { return mVisibleHeight; }

  // The platform clip rectangle (x, y, width, height) that BeginClipping sets:
  // the differences in float, then each value truncated toward zero.
  void GetPlatformClip(int& x, int& y, int& w, int& h) const;

  void BeginClipping() const;
  void EndClipping() const;

 private:
  bool mClippingEnabled = false;
  luxRect mClippingRect;  // clean until first set
  float mVisibleWidth = -1.0f;
  float mVisibleHeight = -1.0f;
};

}  // namespace Orrery
