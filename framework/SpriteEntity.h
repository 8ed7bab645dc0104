#pragma once
// The entity that shows one still picture (a sprite) at its screen position. It
// has nothing to advance: it is created inactive, so the entity list never
// updates it, and is still drawn.

#include "framework/Entity.h"
#include "platform/drawing/OwnedPicture.h"

namespace SOLVFramework {

class CSpriteEntity : public CEntity {
 public:
  CSpriteEntity();
  ~CSpriteEntity() override;

  luxSprite* GetSprite() const { return mSprite; }
  bool OwnsSprite() const { return mSprite && mSprite == mOwned.get(); }
  // Replaces the sprite (an owned old one is deleted); owned: the entity deletes
  // the new one when it replaces it or is deleted. A sprite another object
  // owns is not taken: false, and the entity keeps what it showed.
  bool SetSprite(luxSprite* sprite, bool owned);

  void Render() override;

 protected:
  // True when there is a sprite and the entity is visible (not hidden, not
  // destroyed, no hidden parent).
  bool CanDraw() const;
  // The entity's opacity times its parent's screen opacity.
  float EffectiveOpacity() const;
  // Draws the sprite at the screen position, rotated by the parent's screen
  // angle plus its own and scaled by the parent's screen scales times its own.
  void DrawSprite();
  // Puts into the sprite's quad record what DrawSprite draws, without drawing;
  // `offsets` as luxSprite::PlaceTransformed gives them.
  void PlaceSprite(float* offsets = nullptr);

 private:
  luxSprite* mSprite = nullptr;  // shown: mOwned's, or borrowed (not owned)
  Orrery::TOwnedPicture<luxSprite> mOwned{this};
};

}  // namespace SOLVFramework
