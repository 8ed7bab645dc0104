#pragma once
// The entity that shows one frame animation at its screen position with its
// parents' rotation, scale and opacity. The animation is owned or borrowed.

#include <cstdint>

#include "framework/Entity.h"
#include "platform/core/LUX.h"

class luxAnimation;

namespace SOLVFramework {

class CAnimEntity : public CEntity {
 public:
  CAnimEntity() = default;
  ~CAnimEntity() override;

  // A new owned animation over the texture (frame rectangle x, y, w, h), hot spot
  // at its centre.
  void CreateFromTexture(HTEXTURE texture, int frames, float fps, float x, float y, float w, float h);
  // Borrows the animation (the caller keeps it alive while the entity uses it).
  void SetAnimation(luxAnimation* animation);
  // Owns a copy of the animation.
  void SetAnimationCopy(const luxAnimation& animation);
  luxAnimation* GetAnimation() const { return mAnimation; }
  bool OwnsAnimation() const { return mOwnsAnimation; }

  uint32_t GetColor() const { return mColor; }
  void SetColor(uint32_t color) { mColor = color; }

  void Update(float dt) override;
  void Render() override;

  // The colour the animation is drawn with at opacity o (alpha scaled and
  // truncated; o is kept in 0..1 so the alpha byte never wraps).
  static uint32_t DrawColor(uint32_t color, float opacity);

 private:
  void Replace(luxAnimation* animation, bool owned);

  luxAnimation* mAnimation = nullptr;
  bool mOwnsAnimation = false;
  uint32_t mColor = 0xFFFFFFFFu;
  uint32_t mRestoreColor = 0xFFFFFFFFu;
};

}  // namespace SOLVFramework
