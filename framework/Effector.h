#pragma once
// An entity that changes its parent (its target) over time and is never drawn.

#include "framework/Entity.h"

namespace SOLVFramework {

class CEffector : public CEntity {
 public:
  CEffector() {
    SetActive(true);
    SetVisible(false);  // never enters the render list
  }
};

}  // namespace SOLVFramework
