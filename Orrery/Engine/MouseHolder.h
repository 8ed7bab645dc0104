#pragma once
// The invisible entity that stands for the mouse pointer: every frame it takes
// the mouse position, so entities attached to it follow the pointer; when its
// position is set from outside it moves the system cursor there. Scripts reach
// the one holder as the global "MouseHolder".

#include "framework/Entity.h"

namespace Orrery {

class CMouseHolder : public SOLVFramework::CEntity {
 public:
  // The holder; created and queued into the entity list on first use (and again
  // after the previous one was deleted).
  static CMouseHolder* Instance();
  // The holder if one exists, without creating it.
  static CMouseHolder* Existing();

  CMouseHolder();
  ~CMouseHolder() override;

  void Update(float dt) override;
  void OnPositionChanged() override;

 private:
  bool mFollowing = true;
};

// Creates the holder if needed and publishes it to the scripts as the global
// "MouseHolder" (the application does this once its entity list exists).
void PublishMouseHolder();

}  // namespace Orrery
