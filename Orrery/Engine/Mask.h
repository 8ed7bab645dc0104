#pragma once
// Masks restrict where later drawing shows. A mask (luxMask) is an invisible
// rectangle that writes the stencil buffer; a mask entity (CAnimationMask)
// places one in the scene and draws it in its place in the render order. Until
// a mask entity of type 0 switches the stencil test off (or the frame ends),
// later pictures show only where the stencil holds 1. Types: 0 off, 1 replace
// (inside the mask), 2 cut out, 3 intersect, 4 subtract.

#include <memory>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/RenderClipper.h"
#include "platform/core/LiveObject.h"
#include "platform/core/luxTypes.h"

struct luxMask {
  luxQuadRecord quad;
  float width = 0.0f, height = 0.0f;
  float hotX = 0.0f, hotY = 0.0f;

  // The size of the screen, opaque white corners.
  luxMask();
  // That size, corners white with alpha 0x9F.
  luxMask(float w, float h);
  virtual ~luxMask() = default;

  int GetStencilMode() const { return quad.stencilMode; }
  void SetStencilMode(int mode) { quad.stencilMode = mode; }
  // Hands the quad to the platform at (x, y), turned by angle (radians) and
  // scaled (a vertical scale of 0 means the horizontal one), after switching
  // the stencil test for its mode: off for 0; for 1 to 4 on, the stencil first
  // cleared (to 1 for modes 2 and 3, else 0) when the test was off.
  void Draw(float x, float y, float angle = 0.0f, float sx = 1.0f, float sy = 1.0f);

 private:
  void Init(float w, float h, uint32_t colour);
};

namespace Orrery {

class CMask : public luxMask, public CLiveObject {
 public:
  CMask() = default;
  CMask(float w, float h) : luxMask(w, h) {}
};

class CAnimationMask : public CAutoRegisterEntity, public CRenderClipper {
 public:
  CAnimationMask();
  ~CAnimationMask() override = default;

  void Update(float dt) override;
  void Render() override;

  CMask* GetMask() const { return mMask.get(); }
  // A copy of the mask (its stencil mode included) replaces the entity's.
  void SetMask(const CMask* mask);
  int GetType() const { return mType; }
  // The type; the entity's mask takes it as its stencil mode.
  void SetType(int type);

 private:
  std::unique_ptr<CMask> mMask;
  std::unique_ptr<luxMask> mSecondMask;  // screen-sized, subtracting: ends type 3
  int mType = 0;
};

CMask* CreateMask(float w, float h);
// A new mask entity in the entity list showing a copy of the mask.
CAnimationMask* CreateAnimationMask(const std::string& name, const CMask* mask, float x, float y, float z, float angle,
                                    float sx, float sy);

}  // namespace Orrery
