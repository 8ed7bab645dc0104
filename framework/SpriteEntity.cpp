#include "framework/SpriteEntity.h"

#include "platform/drawing/luxSprite.h"

namespace SOLVFramework {

CSpriteEntity::CSpriteEntity() { SetActive(false); }

CSpriteEntity::~CSpriteEntity() {
  if (mOwnsSprite) delete mSprite;
}

void CSpriteEntity::SetSprite(luxSprite* sprite, bool owned) {
  if (mOwnsSprite && mSprite != sprite) delete mSprite;
  mSprite = sprite;
  mOwnsSprite = owned && sprite;
}

bool CSpriteEntity::CanDraw() const { return mSprite && IsVisible(); }

float CSpriteEntity::EffectiveOpacity() const {
  const CEntity* parent = GetParent();
  return parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
}

void CSpriteEntity::DrawSprite() {
  const CEntity* parent = GetParent();
  const float rotation = parent ? parent->GetScrAngle() + GetAngle() : GetAngle();
  const float hscale = parent ? parent->GetScrScaleX() * GetScaleX() : GetScaleX();
  const float vscale = parent ? parent->GetScrScaleY() * GetScaleY() : GetScaleY();
  mSprite->DrawTransformed(GetScrX(), GetScrY(), rotation, hscale, vscale);
}

void CSpriteEntity::Render() {
  if (CanDraw()) DrawSprite();
}

}  // namespace SOLVFramework
