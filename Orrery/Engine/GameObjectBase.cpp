#include "Orrery/Engine/GameObjectBase.h"

#include <cstdint>
#include <unordered_set>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"

namespace Orrery {

namespace {

// The pictures live objects own: a picture handed to a second object is copied
// for it (two owners would delete it twice).
std::unordered_set<const CAnimation*>& OwnedPictures() {
  static std::unordered_set<const CAnimation*> owned;
  return owned;
}

CAnimation* Adopt(CAnimation* picture, const std::string& name) {
  if (!picture) return nullptr;
  if (OwnedPictures().count(picture)) {
    CGameLog::Instance().Warning("\"" + name + "\": the picture already belongs to another object; a copy is used");
    picture = new CAnimation(*picture);
  }
  OwnedPictures().insert(picture);
  return picture;
}

void Release(const CAnimation* picture) {
  if (picture) OwnedPictures().erase(picture);
}

}  // namespace

CGameObjectBase::CGameObjectBase(const std::string& name, CAnimation* picture, float x, float y, float z,
                                 float angle, float hscale, float vscale)
    : mPicture(Adopt(picture, name)) {
  picture = mPicture.get();
  SetName(name);
  SetOpacity(picture && (picture->GetColor(0) >> 24) == 0 ? 0.0f : 1.0f);
  if (picture && picture->GetSpeed() > 0.0f) picture->Play();
  SetXY(x, y);
  SetZ(z);
  SetAngle(angle);
  SetScaleX(hscale);
  SetScaleY(vscale);
}

CGameObjectBase::~CGameObjectBase() {
  if (mOwnerScreen) mOwnerScreen->UnregisterGameObject(this);
  Release(mPicture.get());
}

void CGameObjectBase::SetAnimation(const CAnimation* picture) {
  if (!picture || picture == mPicture.get()) return;
  Release(mPicture.get());
  mPicture.reset(Adopt(new CAnimation(*picture), GetName()));
}

void CGameObjectBase::ReplaceAnimation(CAnimation* picture) {
  if (!picture || picture == mPicture.get()) return;
  Release(mPicture.get());
  mPicture.reset(Adopt(picture, GetName()));
}

void CGameObjectBase::Update(float dt) {
  if (mPicture && IsVisible()) mPicture->Advance(dt);
}

void CGameObjectBase::Render() {
  if (!mPicture) return;
  const SOLVFramework::CEntity* parent = GetParent();
  const float opacity = parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
  if (!(opacity > 0.0f)) return;
  const float kx = parent ? parent->GetScrScaleX() * GetScaleX() : GetScaleX();
  const float ky = parent ? parent->GetScrScaleY() * GetScaleY() : GetScaleY();
  const float hw = GetVisibleWidth(), hh = GetVisibleHeight();
  if (hw > 0.0f && hh > 0.0f) {
    const float w = hw * kx, h = hh * ky;
    SetClippingRect(GetScrX() - w, GetScrY() - h, 2 * w, 2 * h);
  }
  BeginClipping();
  const uint32_t c = mPicture->GetColor(0);
  // Every corner gets its own colour back after the draw.
  const uint32_t corners[4] = {c, mPicture->GetColor(1), mPicture->GetColor(2), mPicture->GetColor(3)};
  const float a = static_cast<float>(c >> 24) * (opacity > 1.0f ? 1.0f : opacity);
  mPicture->SetVertexColor((static_cast<uint32_t>(a) << 24) | (c & 0xFFFFFFu), -1);
  const float rotation = parent ? parent->GetScrAngle() + GetAngle() : GetAngle();
  mPicture->DrawTransformed(GetScrX(), GetScrY(), rotation, kx, ky);
  for (int i = 0; i < 4; ++i) mPicture->SetVertexColor(corners[i], i);
  EndClipping();
}

}  // namespace Orrery
