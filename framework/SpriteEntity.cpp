/*
 * Shows one sprite per entity, either owned through mOwned or borrowed, drawn at the entity's
 * screen position. The rotation is its own angle plus the parent's screen angle, and the scales
 * are its own times the parent's screen scales. SetSprite keeps mSprite and mOwned in step and
 * hooks an owned sprite's change notices to MarkDrawChanged; the destructor unhooks a borrowed
 * sprite that still carries this entity's hook. Render places the quad and then submits it, only
 * while CanDraw holds.
 */
#include "framework/SpriteEntity.h"

#include "platform/drawing/luxSprite.h"

namespace SOLVFramework {

// Starting inactive keeps the entity out of per-frame updates; Render checks only CanDraw, not
// activity.
CSpriteEntity::CSpriteEntity() { SetActive(false); }

namespace {
void SpriteChanged(void* entity) { static_cast<CSpriteEntity*>(entity)->MarkDrawChanged(); }
}  // namespace

CSpriteEntity::~CSpriteEntity() {
  if (mSprite && mSprite != mOwned.get() && mSprite->HasChangeHook(this)) mSprite->SetChangeHook(nullptr, nullptr);
}

bool CSpriteEntity::SetSprite(luxSprite* sprite, bool owned) {
  if (!(sprite && sprite == mOwned.get())) {  // (its own already: borrowing it changes nothing)
    // Taken before the reset, which deletes an owned old sprite, so a borrowed old one can still
    // be unhooked afterwards.
    luxSprite* borrowed = OwnsSprite() ? nullptr : mSprite;
    if (!mOwned.reset(owned ? sprite : nullptr)) return false;  // an owned old one is deleted here
    if (borrowed && borrowed != sprite && borrowed->HasChangeHook(this)) borrowed->SetChangeHook(nullptr, nullptr);
  }
  mSprite = sprite;
  // An owned sprite reports its changes, so that its kept quad is not drawn again.
  if (OwnsSprite()) mSprite->SetChangeHook(&SpriteChanged, this);
  MarkDrawChanged();
  return true;
}

bool CSpriteEntity::CanDraw() const { return mSprite && IsVisible(); }

float CSpriteEntity::EffectiveOpacity() const {
  const CEntity* parent = GetParent();
  return parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
}

void CSpriteEntity::PlaceSprite(float* offsets) {
  const CEntity* parent = GetParent();
  const float rotation = parent ? parent->GetScrAngle() + GetAngle() : GetAngle();
  const float hscale = parent ? parent->GetScrScaleX() * GetScaleX() : GetScaleX();
  const float vscale = parent ? parent->GetScrScaleY() * GetScaleY() : GetScaleY();
  mSprite->PlaceTransformed(GetScrX(), GetScrY(), rotation, hscale, vscale, offsets);
}

void CSpriteEntity::DrawSprite() {
  PlaceSprite();
  luxSprite::SubmitQuad(mSprite->Quad());
}

void CSpriteEntity::Render() {
  if (CanDraw()) DrawSprite();
}

}  // namespace SOLVFramework
