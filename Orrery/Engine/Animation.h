#pragma once
// The picture most visual entities draw: a frame animation over one texture that
// holds counted handles on its texture (and on an optional mask texture), so a
// texture stays loaded exactly as long as some picture uses it. Scripts make
// pictures with "CreateEmptyAnimation", "CreateAnimationByTextureName" and
// "CloneAnimation" and see them as "CAnimation" (based on "Animation" and "spr").

#include <string>

#include "platform/drawing/OwnedPicture.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/resources/ResourceManager.h"

namespace Orrery {

// The largest picture size that needs no warning (each side by itself).
struct SAnimationSize {
  float width, height;
};
extern const SAnimationSize gMaxAnimationSize;

// The size a texture was loaded or created with; 0 x 0 for none (or a texture
// the platform does not hold).
void GetPictureSize(HTEXTURE texture, float& width, float& height);

class CAnimation : public luxAnimation {
 public:
  using TextureHandle = CResourceManager::TextureHandle;

  // An animation over the handle's texture (frame rectangle x, y, w, h in
  // texels), looping forward, frame 0 shown; keeps its own reference.
  CAnimation(TextureHandle texture, int frames, float fps, float x, float y, float w, float h);
  ~CAnimation() override;
  // Copies share the textures (one more reference each).
  CAnimation(const CAnimation&) = default;
  CAnimation& operator=(const CAnimation&) = default;

  // Creators: one frame, 0 frames per second, the whole texture, hot spot in the centre.
  // A blank texture of w x h (oversized requests are warned about and made).
  static CAnimation* CreateEmpty(int width, int height);
  // The named texture, loaded on its first use; size 0 x 0 when it cannot load.
  static CAnimation* CreateByTextureName(const std::string& name);
  // The source's texture (shared) and nothing else of it.
  static CAnimation* Clone(const CAnimation& source);

  // The mask texture of that name with the source rectangle (x, y, w, h), or its
  // whole picture; the previous mask is released.
  void SetMask(const std::string& name);
  void SetMask(const std::string& name, float x, float y, float w, float h);
  void DeleteMask();
  // A new blank w x h texture becomes the mask, with the rectangle (x, y, w, h).
  void CreateMaskTexture(float x, float y, float w, float h);

  // Draws the texture of the handle from now on and holds it while it does; the
  // frames are laid out over its picture width. The texture the picture was
  // created over stays held.
  void SetHeldTexture(const TextureHandle& texture);

  const TextureHandle& GetTextureHandle() const { return mTexture; }
  const TextureHandle& GetMaskHandle() const { return mMask; }

  // The owner (luxSprite::GetOwner) is the entity that holds the picture in
  // a COwnedPicture; null for a picture nobody took (a script's, made by
  // "CreateAnimation" and the like, until it hands it to an object).

 private:
  void UseMask(const TextureHandle& mask, float x, float y, float w, float h);

  // Released in reverse order: mask, drawn texture, texture; then the sprite part.
  TextureHandle mTexture;
  TextureHandle mDrawnTexture;  // set by SetHeldTexture
  TextureHandle mMask;
};

// A picture an entity owns (platform/drawing/OwnedPicture.h).
using COwnedPicture = TOwnedPicture<CAnimation>;

// The owner of a picture as rows name it ("Slider \"volume\""); empty for a
// picture nobody owns.
std::string PictureOwnerText(const luxSprite* picture);

}  // namespace Orrery
