#pragma once
// The picture most visual entities draw: a frame animation over one texture that
// holds counted handles on its texture (and on an optional mask texture), so a
// texture stays loaded exactly as long as some picture uses it. Scripts make
// pictures with "CreateEmptyAnimation", "CreateAnimationByTextureName" and
// "CloneAnimation" and see them as "CAnimation" (based on "Animation" and "spr").

#include <string>

#include "platform/drawing/luxAnimation.h"
#include "platform/resources/ResourceManager.h"

namespace SOLVFramework {
class CEntity;
}

namespace Orrery {

class COwnedPicture;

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

  // The entity that owns the picture and deletes it (COwnedPicture), or null
  // for a picture nobody took (a script's, made by "CreateAnimation" and the
  // like, until it hands it to an object).
  const SOLVFramework::CEntity* GetOwner() const { return mOwner.entity; }

 private:
  friend class COwnedPicture;
  void UseMask(const TextureHandle& mask, float x, float y, float w, float h);

  // A copy of a picture is nobody's until it is taken.
  struct SOwner {
    const SOLVFramework::CEntity* entity = nullptr;
    SOwner() = default;
    SOwner(const SOwner&) {}
    SOwner& operator=(const SOwner&) { return *this; }
  };
  SOwner mOwner;

  // Released in reverse order: mask, drawn texture, texture; then the sprite part.
  TextureHandle mTexture;
  TextureHandle mDrawnTexture;  // set by SetHeldTexture
  TextureHandle mMask;
};

// A picture an entity owns: deleted with the entity, or when another picture
// takes its place. The picture knows its owner while it is held, so nothing
// else deletes it or takes it over (a script's "DeleteAnimation" and
// "ReplaceAnimation", a game object made over it): one picture, one owner.
class COwnedPicture {
 public:
  explicit COwnedPicture(const SOLVFramework::CEntity* owner) : mOwner(owner) {}
  ~COwnedPicture() { reset(); }
  COwnedPicture(const COwnedPicture&) = delete;
  COwnedPicture& operator=(const COwnedPicture&) = delete;

  CAnimation* get() const { return mPicture; }
  CAnimation* operator->() const { return mPicture; }
  CAnimation& operator*() const { return *mPicture; }
  explicit operator bool() const { return mPicture != nullptr; }

  // Takes the picture (null: none) and deletes the one held before. A picture
  // another entity owns is not taken: false, and the one held stays.
  bool reset(CAnimation* picture = nullptr);

 private:
  const SOLVFramework::CEntity* mOwner;
  CAnimation* mPicture = nullptr;
};

// The owner of a picture as rows name it ("Slider \"volume\""); empty for a
// picture nobody owns.
std::string PictureOwnerText(const CAnimation* picture);

}  // namespace Orrery
