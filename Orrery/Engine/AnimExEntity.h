#pragma once
// The script animation entity ("AnimEntity"): an animation entity that scripts
// fill from an animation of the resource script, place, scale, tint and play.

#include <string>

#include "framework/AnimEntity.h"

namespace Orrery {

class CAnimExEntity : public SOLVFramework::CAnimEntity {
 public:
  CAnimExEntity() = default;
  ~CAnimExEntity() override;

  // An owned copy of the animation the resource script declares under that
  // name (so two entities never advance one animation twice per frame); with no
  // such animation the entity is left without one.
  void SetAnimRef(const std::string& name);
  // These change the animation; without one they do nothing.
  void SetHotSpot(float x, float y);
  void Play();
  void SetFrame(int frame);
  void SetFlip(bool flipX, bool flipY, bool flipHotSpot);
  void SetBlendMode(int mode);
  void SetMode(int mode);
  // The animation's vertex colours, the draw colour and the restore colour.
  void SetColor(const std::string& text);

  void SetPosXY(float x, float y);
  void SetScaleXY(float sx, float sy);
  void SetPosZ(float z) { SetZ(z); }
};

// The script factory "CreateAnimationEntity": queued into the entity list, its
// OnAddedToEngine run.
CAnimExEntity* CreateAnimationEntity();

}  // namespace Orrery
