#pragma once
// One piece of a composition: an entity that draws one picture through a 2D
// affine transform of its own, owns a key-frame effector that moves it and
// decides when it is visible, can hang its transform under a parent element,
// and can map the effector's clock onto the picture's frames. Elements never
// enter the entity list: the sequence that holds them updates and draws them.

#include <cstdint>
#include <memory>
#include <vector>

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/AnimationEffectorEx.h"
#include "Orrery/Engine/Geometry2D.h"
#include "framework/Entity.h"

namespace Orrery {

class CCompositionSequence;

class CCompositionElement : public SOLVFramework::CEntity {
 public:
  // Takes ownership of the picture (may be null).
  explicit CCompositionElement(CAnimation* picture);
  ~CCompositionElement() override;

  void Update(float dt) override;
  void Render() override;
  void OnChildDestroyed(SOLVFramework::CEntity* child) override;
  // An element is drawn by its sequence only, never from the render list.
  void UpdateRenderState() override;

  virtual void SetTransformDirty(bool dirty) { mTransformDirty = dirty; }
  // The element's own visibility (its sequence draws it only while it is set).
  virtual void SetVisible(bool visible) { mElementVisible = visible; }
  // Moves the element to a time on its effector's clock.
  virtual void Rewind(float time);
  // Moves the element to the start or the end of its effector's keys.
  virtual void Rewind(bool toEnd);
  virtual void SetBlendColor(uint32_t color);

  CAnimation* GetPicture() const { return mPicture.get(); }
  CAnimationEffectorEx* GetEffector() const { return mEffector.get(); }
  CCompositionElement* GetParentElement() const { return mParentElement; }
  // Refuses (false, with a warning) a parent that is this element or hangs
  // under it: the transform chain would never end.
  bool SetParentElement(CCompositionElement* parent);
  void SetHotSpot(float x, float y);
  float GetHotX() const { return mHotX; }
  float GetHotY() const { return mHotY; }
  bool IsElementVisible() const { return mElementVisible; }
  bool IsBlendColorSet() const { return mBlendColorSet; }
  uint32_t GetBlendColor() const { return mBlendColor; }
  void SetFrameSynchronization(bool on) { mFrameSync = on; }
  void SetParentOpacity(float opacity) { mParentOpacity = opacity; }
  float GetParentOpacity() const { return mParentOpacity; }

  // Rebuilds the world transform at most once per rendered frame, and only
  // when something changed (its own values, the dirty flag or its parent's).
  void RebuildTransform();
  int64_t GetTransformStamp() const { return mTransformStamp; }
  const Transform2D& GetWorldTransform() const { return mWorld; }
  const luxQuadRecord& GetQuad() const { return mQuad; }

  // The sequence that owns the element (null before it is added).
  CCompositionSequence* GetOwner() const { return mOwner; }
  void SetOwner(CCompositionSequence* owner) { mOwner = owner; }

  // The render context's frame number (0 without a context).
  static int64_t CurrentFrameStamp();

 protected:
  // The effector's update or rewind runs with the composition visibility rule.
  struct SCompositionUpdate {
    SCompositionUpdate();
    ~SCompositionUpdate();
    CAnimationEffectorEx::CompositionVisibility previous;
  };
  void RewindEffector(bool toEnd);

  bool mBlendColorSet = false;
  bool mTransformDirty = true;
  COwnedPicture mPicture{this};
  std::unique_ptr<CAnimationEffectorEx> mEffector;  // destroyed before the picture

 private:
  void SyncFrame();

  CCompositionElement* mParentElement = nullptr;
  std::vector<CCompositionElement*> mChildElements;  // elements whose parent this is
  float mCachedX = 0, mCachedY = 0, mCachedScaleX = 0, mCachedScaleY = 0, mCachedAngle = 0;
  float mHotX = 0, mHotY = 0;
  int64_t mTransformStamp = -1;
  Transform2D mWorld;
  Transform2D mLocal;
  float mParentOpacity = 1.0f;
  luxQuadRecord mQuad;
  bool mElementVisible = true;
  uint32_t mBlendColor = 0;
  bool mFrameSync = false;
  CCompositionSequence* mOwner = nullptr;
};

// The script factory "CreateCompositionElement": an element over a picture made
// as "CreateAnimationByTextureName" makes one; not in the entity list.
CCompositionElement* CreateCompositionElement(const std::string& textureName);

}  // namespace Orrery
