#pragma once
// Liveness of objects that scripts may hold.
//
// A script can keep a reference to an engine object after the engine deleted it
// (an entity destroyed and removed by the entity list, a screen's timer after the
// screen went away). Every such object derives from CLiveObject. The first time a
// reference to it is handed to a script it creates a small shared life token; the
// script side keeps the token next to the raw pointer, and the object's destructor
// marks the token dead. Every use from a script checks the token first, so a stale
// reference gives a script error instead of touching freed memory
// (see script/CheckedPointer.h and docs/architecture.md).
//
// Header only, so that objects of every layer can take part.

#include <memory>

namespace Orrery {

struct SLifeToken {
  bool alive = true;
};

class CLiveObject {
 public:
  CLiveObject() = default;
  // A copy is a different object with its own life.
  CLiveObject(const CLiveObject&) {}
  CLiveObject& operator=(const CLiveObject&) { return *this; }
  virtual ~CLiveObject() {
    if (mLifeToken) mLifeToken->alive = false;
  }

  // The token shared with every script reference to this object; created on first use.
  const std::shared_ptr<SLifeToken>& GetLifeToken() const {
    if (!mLifeToken) mLifeToken = std::make_shared<SLifeToken>();
    return mLifeToken;
  }

 private:
  mutable std::shared_ptr<SLifeToken> mLifeToken;
};

// A non-owning handle on a live object that knows when the object was deleted:
// Get() gives null from then on (for engine code that keeps objects it does not own).
template <class T>
class CLiveHandle {
 public:
  CLiveHandle() = default;
  explicit CLiveHandle(T* object) : mObject(object) {
    if (object) mToken = object->GetLifeToken();
  }
  T* Get() const { return mToken && mToken->alive ? mObject : nullptr; }
  // The same object (also after its deletion): compares the life tokens.
  bool Is(const CLiveHandle& other) const { return mToken && mToken == other.mToken; }

 private:
  T* mObject = nullptr;
  std::shared_ptr<SLifeToken> mToken;
};

}  // namespace Orrery
