/*
 * Shows one luxAnimation for an entity, either owned through mOwned or borrowed, and draws it with
 * the parent's screen opacity, scale and angle combined with the entity's own. Every setter goes
 * through Replace, which settles ownership before mAnimation changes. Render tints the vertices
 * for the draw, then writes mRestoreColor back.
 */
#include "framework/AnimEntity.h"

#include "framework/Engine.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/resources/luxScriptResources.h"

namespace SOLVFramework {

CAnimEntity::~CAnimEntity() = default;

bool CAnimEntity::Replace(luxAnimation* animation, bool owned) {
  // Setting the animation it already owns keeps ownership: resetting mOwned here would give up the
  // very object mAnimation is about to show.
  if (animation && animation == mOwned.get()) {
    mAnimation = animation;  // its own already (borrowing it changes nothing)
    return true;
  }
  // A refused reset leaves both mAnimation and the previously owned object as they were.
  if (!mOwned.reset(owned ? animation : nullptr)) return false;
  mAnimation = animation;
  return true;
}

void CAnimEntity::CreateFromTexture(const std::string& name, int frames, float fps, float x, float y, float w,
                                    float h) {
  luxScriptResources* resources = GetResourceScript();
  HTEXTURE texture = resources ? resources->FindOrLoadTexture(name, 0) : nullptr;
  auto* animation = new luxAnimation(texture, frames, fps, x, y, w, h);
  animation->SetHotSpot(w / 2, h / 2);
  Replace(animation, true);
  mColor = mRestoreColor = 0xFFFFFFFFu;
}

void CAnimEntity::SetAnimation(luxAnimation* animation) {
  Replace(animation, false);
  mColor = mRestoreColor = animation ? animation->GetColor(0) : 0xFFFFFFFFu;
}

void CAnimEntity::SetAnimationCopy(const luxAnimation& animation) {
  Replace(new luxAnimation(animation), true);
  mColor = mRestoreColor = mAnimation->GetColor(0);
}

bool CAnimEntity::AdoptAnimation(luxAnimation* animation) {
  if (!Replace(animation, true)) return false;
  mColor = mRestoreColor = animation ? animation->GetColor(0) : 0xFFFFFFFFu;
  return true;
}

void CAnimEntity::Update(float dt) {
  if (mAnimation) mAnimation->Advance(dt);
}

uint32_t CAnimEntity::DrawColor(uint32_t color, float opacity) {
  if (!(opacity > 0.0f)) opacity = 0.0f;  // NaN too
  if (opacity > 1.0f) opacity = 1.0f;
  // Example: colour 0x80FF0000 at opacity 0.5 keeps 0xFF0000 and gets alpha 0x80 * 0.5 = 0x40,
  // giving 0x40FF0000.
  const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * opacity);
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

void CAnimEntity::Render() {
  if (!mAnimation) return;
  const CEntity* parent = GetParent();
  const float opacity = parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
  mAnimation->SetVertexColor(DrawColor(mColor, opacity), -1);
  const float vscale = parent ? parent->GetScrScaleY() * GetScaleY() : GetScaleY();
  const float hscale = parent ? parent->GetScrScaleX() * GetScaleX() : GetScaleX();
  const float rotation = parent ? parent->GetScrAngle() + GetAngle() : GetAngle();
  mAnimation->DrawTransformed(GetScrX(), GetScrY(), rotation, hscale, vscale);
  // Writing mRestoreColor back means the animation, borrowed or not, keeps that colour between
  // draws.
  mAnimation->SetVertexColor(mRestoreColor, -1);
}

}  // namespace SOLVFramework
