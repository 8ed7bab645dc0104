#pragma once
// Marks an entity whose Stop and Go follow its screen's Stop and Go (the movie
// and sound entities); a screen's Stop and Go leave every other child alone.

namespace Orrery {

class IScreenMediaChild {
 public:
  virtual ~IScreenMediaChild() = default;
};

}  // namespace Orrery
