#pragma once
// Lazily created singletons that live until process exit: the first Instance()
// creates the object and registers its destruction at exit; exit-time functions
// run in the reverse order of first use. Exists()/Peek() never create it (tear-
// down code uses them so that nothing is created just to be destroyed).

#include <cstdlib>

namespace Orrery {

template <class T>
class CSingleton {
 public:
  static T& Instance() {
    if (sInstance == nullptr) {
      sInstance = new T();
      std::atexit(&CSingleton::Destroy);
    }
    return *sInstance;
  }
  static bool Exists() { return sInstance != nullptr; }
  static T* Peek() { return sInstance; }

 private:
  static void Destroy() {
    T* p = sInstance;
    sInstance = nullptr;
    delete p;
  }
  static inline T* sInstance = nullptr;
};

}  // namespace Orrery
