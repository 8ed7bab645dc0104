#pragma once
// The named scene objects that game screens place and find by name: one owned
// picture drawn with the entity's transform (optionally clipped to a rectangle
// around the object). The game decides what kind of object a screen makes
// through the engine's object factory (CApplication::GetFactory).

#include <memory>
#include <string>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/RenderClipper.h"

namespace Orrery {

class CAnimation;
class CGameObjectBase;

// What keeps a registry of game objects (a game screen): an object leaving the
// engine unregisters itself from it.
class CGameObjectOwner {
 public:
  virtual ~CGameObjectOwner() = default;
  virtual void UnregisterGameObject(CGameObjectBase* object) = 0;
};

class CGameObjectBase : public CAutoRegisterEntity, public CRenderClipper {
 public:
  // Enters the engine's entity list by itself; takes ownership of the picture
  // (which may be null: such an object draws and hits nothing). Angle in radians.
  CGameObjectBase(const std::string& name, CAnimation* picture, float x, float y, float z, float angle,
                  float hscale, float vscale);
  ~CGameObjectBase() override;

  CAnimation* GetAnimation() const { return mPicture.get(); }
  // A copy of the given picture replaces the object's (the caller keeps its own);
  // null or the object's own picture changes nothing.
  void SetAnimation(const CAnimation* picture);
  // The object adopts the given picture; null or its own picture changes nothing.
  void ReplaceAnimation(CAnimation* picture);

  CGameObjectOwner* GetOwnerScreen() const { return mOwnerScreen; }
  void SetOwnerScreen(CGameObjectOwner* owner) { mOwnerScreen = owner; }

  void Update(float dt) override;
  void Render() override;

 private:
  std::unique_ptr<CAnimation> mPicture;
  CGameObjectOwner* mOwnerScreen = nullptr;
};

// Makes the game objects of game screens. The engine holds one shared factory
// (CApplication::GetFactory); the game installs the kind it wants.
class CFactoryBase {
 public:
  virtual ~CFactoryBase() = default;
  // A new object (in the entity list) with exactly these values; it owns the picture.
  virtual CGameObjectBase* Create(const std::string& name, CAnimation* picture, float x, float y, float z,
                                  float angle, float hscale, float vscale) = 0;
};

}  // namespace Orrery
