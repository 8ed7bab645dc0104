#pragma once
// The entity that shows one frame animation at its screen position with its
// parents' rotation, scale and opacity. The animation is owned or borrowed.

#include <cstdint>
#include <string>

#include "framework/Entity.h"
#include "platform/core/LUX.h"
#include "platform/drawing/OwnedPicture.h"
#include "platform/drawing/luxAnimation.h"

namespace SOLVFramework {

class CAnimEntity : public CEntity {
 public:
  CAnimEntity() = default;
  ~CAnimEntity() override;

  // A new owned animation over the texture of that name in the resource script
  // (a texture it declares, else the file of that name), frame rectangle x, y,
  // w, h, hot spot at its centre; both colours opaque white.
  void CreateFromTexture(const std::string& texture, int frames, float fps, float x, float y, float w, float h);
  // Borrows the animation (the caller keeps it alive while the entity uses it).
  void SetAnimation(luxAnimation* animation);
  // Owns a copy of the animation.
  void SetAnimationCopy(const luxAnimation& animation);
  // Takes the animation over: the entity deletes it (null removes the
  // animation). An animation another object owns is not taken: false, and the
  // entity keeps what it showed.
  bool AdoptAnimation(luxAnimation* animation);
  luxAnimation* GetAnimation() const { return mAnimation; }
  bool OwnsAnimation() const { return mAnimation && mAnimation == mOwned.get(); }

  uint32_t GetColor() const { return mColor; }
  void SetColor(uint32_t color) { mColor = color; }
  // The colour written back to the animation's vertices after each draw.
  uint32_t GetRestoreColor() const { return mRestoreColor; }
  void SetRestoreColor(uint32_t color) { mRestoreColor = color; }

  void Update(float dt) override;
  void Render() override;

  // The colour the animation is drawn with at opacity o (alpha scaled and
  // truncated; o is kept in 0..1 so the alpha byte never wraps).
  static uint32_t DrawColor(uint32_t color, float opacity);

 private:
  bool Replace(luxAnimation* animation, bool owned);

  luxAnimation* mAnimation = nullptr;  // shown: mOwned's, or borrowed (not owned)
  Orrery::TOwnedPicture<luxAnimation> mOwned{this};
  uint32_t mColor = 0xFFFFFFFFu;
  uint32_t mRestoreColor = 0xFFFFFFFFu;
};

}  // namespace SOLVFramework
