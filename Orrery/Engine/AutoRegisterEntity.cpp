#include "Orrery/Engine/AutoRegisterEntity.h"

#include <cstdio>

#include "framework/EntityManager.h"

namespace Orrery {

bool QueueIntoEntityList(SOLVFramework::CEntity* e) {
  CEntityManager* list = e->GetEntityManager();
  if (!list) {
    // Only possible before the engine has created its entity list (or in a test
    // without one): nothing would ever update or delete the entity.
    std::fprintf(stderr, "entity created with no entity list to join\n");
    return false;
  }
  return list->Queue(e);
}

void PlaceEntity(SOLVFramework::CEntity* e, const std::string& name, float x, float y, float z, float angle, float sx,
                 float sy) {
  e->SetName(name);
  e->SetXY(x, y);
  e->SetZ(z);
  e->SetAngle(angle);
  e->SetScaleX(sx);
  e->SetScaleY(sy);
}

CAutoRegisterEntity::CAutoRegisterEntity() {
  if (QueueIntoEntityList(this)) CEntity::OnAddedToEngine();
}

}  // namespace Orrery
