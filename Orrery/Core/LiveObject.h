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

// A weak engine-side reference to a live object: Get() is null once the object
// has been deleted, so a holder never writes to freed memory.
template <class T>
class LiveRef {
 public:
  LiveRef() = default;
  explicit LiveRef(T* object) { Reset(object); }
  void Reset(T* object = nullptr) {
    mObject = object;
    mToken = object ? object->GetLifeToken() : nullptr;
  }
  T* Get() const { return mToken && mToken->alive ? mObject : nullptr; }
  // The address held, alive or not (for comparisons only, never for use).
  const T* Address() const { return mObject; }

 private:
  T* mObject = nullptr;
  std::shared_ptr<SLifeToken> mToken;
};

}  // namespace Orrery
