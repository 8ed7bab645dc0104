#pragma once
// An entity that joins the engine's entity list by itself when it is constructed;
// the list owns it from then on. Scripts use it as an empty group node.

#include <string>

#include "framework/Entity.h"

namespace Orrery {

class CAutoRegisterEntity : public SOLVFramework::CEntity {
 public:
  CAutoRegisterEntity();

  SOLVFramework::CEntity* GetOwner() const { return mOwner; }
  void SetOwner(SOLVFramework::CEntity* owner) { mOwner = owner; }
  void AttachToOwner() { AttachTo(mOwner); }

 protected:
  SOLVFramework::CEntity* mOwner = nullptr;
};

// Queues a just-constructed entity into the running entity list; the caller
// then calls its OnAddedToEngine. False when no entity list exists (logged) or
// the list holds the entity already.
bool QueueIntoEntityList(SOLVFramework::CEntity* e);

// Names and places a new entity as the script factories do: position, depth
// (the render order is re-sorted), angle (radians) and scales, each with the
// entity's usual change notices.
void PlaceEntity(SOLVFramework::CEntity* e, const std::string& name, float x, float y, float z, float angle, float sx,
                 float sy);

}  // namespace Orrery
