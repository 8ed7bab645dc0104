#pragma once
// Checked script references to engine objects. Include only in binding .cpp files
// (script/ScriptLuabind.h includes it); it pulls in luabind.
//
// Every pointer to a class derived from Orrery::CLiveObject (entities, timers and
// every other object the engine may delete while a script still holds it) that
// crosses into Lua is wrapped in a ScriptRef<T>: the raw pointer plus the object's
// shared life token. luabind asks the holder for the object through get_pointer
// on every use (a method call, an argument), and a deleted object's token is dead,
// so the use raises a script error "attempt to use a deleted engine object"
// instead of touching freed memory. Nothing changes for objects that stay alive.
//
// Objects that a script constructs and hands to the engine are adopted by the
// engine: register the class with ScriptRef<T> as its holder type, so that the
// Lua object holds a non-owning reference and the engine alone deletes it:
//
//   class_<CAutoRegisterAnimationEffector, bases<...>, Orrery::ScriptRef<CAutoRegisterAnimationEffector>>
//       ("AutoRegAnimationEffector").def(constructor<>())
//
// Every binding translation unit must include this header before it binds or
// pushes such pointers, so that all of them use the same (checked) conversion.

#include <memory>
#include <stdexcept>
#include <type_traits>

#include <luabind/luabind.hpp>

#include "Orrery/Core/LiveObject.h"

namespace Orrery {

// The text of the script error raised for a stale reference.
inline const char* DeletedObjectMessage() {
  return "attempt to use a deleted engine object (it was destroyed and removed earlier)";
}

template <class T>
class ScriptRef {
 public:
  using element_type = T;

  ScriptRef() = default;
  explicit ScriptRef(T* p) : mPtr(p) {
    if (p) mToken = p->GetLifeToken();
  }

  bool IsAlive() const { return mPtr && mToken && mToken->alive; }
  // The object, or null when it was deleted.
  T* Get() const { return IsAlive() ? mPtr : nullptr; }
  // The object; a deleted one raises the script error (luabind turns the
  // exception into a Lua error).
  T* GetChecked() const {
    if (!IsAlive()) throw std::runtime_error(DeletedObjectMessage());
    return mPtr;
  }

 private:
  T* mPtr = nullptr;
  std::shared_ptr<SLifeToken> mToken;
};

// luabind's access to the object behind a holder.
template <class T>
T* get_pointer(const ScriptRef<T>& ref) {
  return ref.GetChecked();
}

}  // namespace Orrery

namespace luabind {

// Pointers to live objects are pushed as checked references (null becomes nil);
// reading them back from Lua goes through the holder's checked get_pointer.
template <class T>
struct default_converter<T*, typename std::enable_if<std::is_base_of<Orrery::CLiveObject, T>::value>::type>
    : detail::pointer_converter {
  using detail::pointer_converter::apply;
  void apply(lua_State* L, T* p) {
    if (!p) {
      lua_pushnil(L);
      return;
    }
    detail::make_instance(L, Orrery::ScriptRef<T>(p));
  }
};

template <class T>
struct default_converter<T* const, typename std::enable_if<std::is_base_of<Orrery::CLiveObject, T>::value>::type>
    : default_converter<T*> {};

template <class T>
struct default_converter<T* const&, typename std::enable_if<std::is_base_of<Orrery::CLiveObject, T>::value>::type>
    : default_converter<T*> {};

}  // namespace luabind
