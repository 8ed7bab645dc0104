/*
 * Creates CAnimation pictures and manages their mask and drawn textures. Each creator makes a
 * one-frame, zero-fps animation spanning the whole texture, with the hot spot at its centre; the
 * size comes from GetPictureSize. The mask functions route through UseMask, which stores the
 * handle before pointing the sprite at its texture. PictureOwnerText names the owning entity for
 * log rows.
 */
#include "Orrery/Engine/Animation.h"

#include "Orrery/Core/Log/GameLog.h"
#include "framework/Entity.h"
#include "platform/core/LUX_Impl.h"

namespace Orrery {

// Exceeding either side only triggers a warning in CreateEmpty. Nothing is clamped or refused.
const SAnimationSize gMaxAnimationSize = {2048.0f, 2048.0f};

void GetPictureSize(HTEXTURE texture, float& width, float& height) {
  LUX* lux = LUX_Impl::Instance();
  // A null texture or an absent platform gives 0 x 0, so callers build a zero-sized frame instead
  // of failing.
  if (!texture || !lux) {
    width = height = 0.0f;
    return;
  }
  width = static_cast<float>(lux->Gfx_GetTextureWidth(texture, true));
  height = static_cast<float>(lux->Gfx_GetTextureHeight(texture, true));
}

CAnimation::CAnimation(TextureHandle texture, int frames, float fps, float x, float y, float w, float h)
    : luxAnimation(texture.Get(), frames, fps, x, y, w, h), mTexture(texture) {}

CAnimation::~CAnimation() = default;

namespace {

// Shared by CreateByTextureName and Clone. For example, a 256 x 128 texture gives the frame (0, 0,
// 256, 128) with the hot spot at (128, 64).
CAnimation* WholePicture(const CAnimation::TextureHandle& texture) {
  float w = 0, h = 0;
  GetPictureSize(texture.Get(), w, h);
  auto* picture = new CAnimation(texture, 1, 0.0f, 0.0f, 0.0f, w, h);
  picture->SetHotSpot(w * 0.5f, h * 0.5f);
  return picture;
}

}  // namespace

CAnimation* CAnimation::CreateEmpty(int width, int height) {
  // The warning test runs before the clamp. A request of -5 becomes 0 silently, and 3000 warns but
  // is still created.
  if (width > gMaxAnimationSize.width || height > gMaxAnimationSize.height)
    CGameLog::Instance().Warning("(CreateEmptyAnimation) Animation created by more than the permissible size.");
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  TextureHandle texture = CResourceManager::Instance()->CreateTexture(width, height);
  auto* picture = new CAnimation(texture, 1, 0.0f, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
  picture->SetHotSpot(width * 0.5f, height * 0.5f);
  return picture;
}

CAnimation* CAnimation::CreateByTextureName(const std::string& name) {
  return WholePicture(CResourceManager::Instance()->GetTexture(name));
}

// Only the texture carries over. Frames, fps, mask, hot spot and drawn texture are not copied.
CAnimation* CAnimation::Clone(const CAnimation& source) { return WholePicture(source.mTexture); }

void CAnimation::UseMask(const TextureHandle& mask, float x, float y, float w, float h) {
  mMask = mask;  // the previous mask texture is released here
  SetMaskTexture(mMask.Get(), x, y, w, h);
}

void CAnimation::SetMask(const std::string& name, float x, float y, float w, float h) {
  UseMask(CResourceManager::Instance()->GetTexture(name), x, y, w, h);
}

void CAnimation::SetMask(const std::string& name) {
  TextureHandle mask = CResourceManager::Instance()->GetTexture(name);
  float w = 0, h = 0;
  GetPictureSize(mask.Get(), w, h);
  UseMask(mask, 0.0f, 0.0f, w, h);
}

void CAnimation::DeleteMask() {
  // The sprite lets go of the mask before the handle releases it, so the sprite never points at a
  // released texture.
  SetMaskTexture(nullptr, 0.0f, 0.0f, 0.0f, 0.0f);
  mMask.Release();
}

void CAnimation::CreateMaskTexture(float x, float y, float w, float h) {
  // Zero or negative sizes give a 0-wide texture, and fractions truncate (10.7 becomes 10). The
  // mask rectangle keeps the original float values.
  const int tw = w > 0.0f ? static_cast<int>(w) : 0;
  const int th = h > 0.0f ? static_cast<int>(h) : 0;
  UseMask(CResourceManager::Instance()->CreateTexture(tw, th), x, y, w, h);
}

void CAnimation::SetHeldTexture(const TextureHandle& texture) {
  // The handle is stored first, so the sprite's texture is the one the member holds.
  mDrawnTexture = texture;
  SetTexture(mDrawnTexture.Get());
}

std::string PictureOwnerText(const luxSprite* picture) {
  const CLiveObject* owner = picture ? picture->GetOwner() : nullptr;
  if (!owner) return std::string();
  // Every owner is an entity.
  return SOLVFramework::DescribeEntity(dynamic_cast<const SOLVFramework::CEntity*>(owner));
}

}  // namespace Orrery
