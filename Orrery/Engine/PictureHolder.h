#pragma once
// An entity that shows one frame picture other entities may drive (a frames
// effector steps its frames). Game objects implement it; animation entities and
// composition elements are recognised directly.

class luxAnimation;

namespace SOLVFramework {
class CEntity;
}

namespace Orrery {

class IPictureHolder {
 public:
  virtual ~IPictureHolder() = default;
  virtual luxAnimation* GetHeldPicture() const = 0;
};

// The picture an entity shows (a picture holder's, an animation entity's or a
// composition element's), or null.
luxAnimation* FindHeldPicture(const SOLVFramework::CEntity* entity);

}  // namespace Orrery
