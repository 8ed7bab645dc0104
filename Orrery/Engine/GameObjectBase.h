#pragma once
// The named scene objects that game screens place and find by name: one owned
// picture drawn with the entity's transform (optionally clipped to a rectangle
// around the object), and particle systems that stay where they were put or
// wander over the picture. The game decides what kind of object a screen makes
// through the engine's object factory (CApplication::GetFactory).

#include <memory>
#include <string>
#include <vector>

#include "Orrery/Engine/Animation.h"
#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/PictureHolder.h"
#include "Orrery/Engine/RenderClipper.h"

class luxSprite;

namespace Orrery {

class CGameObjectBase;
class CParticleSystemEntity;
struct SLifeToken;

// What keeps a registry of game objects (a game screen): an object leaving the
// engine is forgotten by it.
class CGameObjectOwner {
 public:
  virtual ~CGameObjectOwner() = default;
  virtual void UnregisterGameObject(CGameObjectBase* object) = 0;
  // Removes every entry of the object (it leaves the engine or moves to another owner).
  virtual void ForgetGameObject(CGameObjectBase* object) = 0;
};

// Its picture is the one a frames effector attached to it steps (IPictureHolder).
class CGameObjectBase : public CAutoRegisterEntity, public CRenderClipper, public IPictureHolder {
 public:
  // Enters the engine's entity list by itself; takes ownership of the picture.
  // A null picture, or one that another object owns, is refused with a warning:
  // such an object draws and hits nothing until it is given one. Angle in radians.
  CGameObjectBase(const std::string& name, CAnimation* picture, float x, float y, float z, float angle, float hscale,
                  float vscale);
  ~CGameObjectBase() override;

  CAnimation* GetAnimation() const { return mPicture.get(); }
  luxAnimation* GetHeldPicture() const override;
  // A copy of the given picture replaces the object's (the caller keeps its own);
  // null or the object's own picture changes nothing.
  void SetAnimation(const CAnimation* picture);
  // The object adopts the given picture; null or its own picture changes nothing,
  // another object's is refused with a warning.
  void ReplaceAnimation(CAnimation* picture);

  // A particle system from the particle file drawn with the resource script's
  // sprite of that name, fired at once and attached to the object just above it.
  // A following system is moved to a random point of the picture every frame.
  CParticleSystemEntity* AddParticleSystem(const std::string& fileName, const std::string& spriteName, bool follow);
  CParticleSystemEntity* AddParticleSystem(const std::string& fileName, luxSprite* sprite, bool follow);
  bool HasParticleSystem() const;
  // The system at that index (in the order added), or none with a warning.
  CParticleSystemEntity* GetParticleSystem(int index) const;
  // Stops the system, kills its particles and destroys its entity; the later
  // systems move down one index. A bad index changes nothing but a warning.
  void DeleteParticleSystem(int index);
  // Deletes every particle system of the object.
  void ResetParticleSystem();

  CGameObjectOwner* GetOwnerScreen() const { return mOwnerScreen; }
  void SetOwnerScreen(CGameObjectOwner* owner) { mOwnerScreen = owner; }

  void Update(float dt) override;
  void Render() override;

 private:
  struct SAttachedParticleSystem {
    CParticleSystemEntity* entity;
    // The entity is a child of the object but deleted by the entity list, which
    // may delete it first (the object and its children die in one frame).
    std::shared_ptr<SLifeToken> life;
    bool follow;
  };
  // Drops the entries whose entity is already gone.
  void ForgetDeadParticleSystems() const;
  // A new particle-system entity, a child of the object just above it. Every
  // form of AddParticleSystem starts here, then loads its system.
  CParticleSystemEntity* NewParticleSystemEntity();
  // Fires a loaded particle-system entity and lists it among the object's.
  CParticleSystemEntity* AttachParticleSystem(CParticleSystemEntity* entity, bool follow);

  COwnedPicture mPicture;
  mutable std::vector<SAttachedParticleSystem> mParticleSystems;
  CGameObjectOwner* mOwnerScreen = nullptr;
};

// A picture handed over for an object that was not made is deleted, unless an
// object owns it.
void DiscardHandedPicture(CAnimation* picture);

// Makes the game objects of game screens. The engine holds one shared factory
// (CApplication::GetFactory); the game installs the kind it wants.
class CFactoryBase {
 public:
  virtual ~CFactoryBase() = default;
  // A new object (in the entity list) with exactly these values; it owns the picture.
  virtual CGameObjectBase* Create(const std::string& name, CAnimation* picture, float x, float y, float z, float angle,
                                  float hscale, float vscale) = 0;
};

}  // namespace Orrery
