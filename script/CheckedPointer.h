#pragma once
// Checked script references to engine objects. Include it in every source that
// uses luabind (script/ScriptLuabind.h includes it; tools.luabind_integers
// checks it), never in an engine header that does not; it pulls in luabind.
//
// Every pointer to a class derived from Orrery::CLiveObject (entities, timers and
// every other object the engine may delete while a script still holds it) that
// crosses into Lua is wrapped in a ScriptRef<T>: the raw pointer plus the object's
// life slot and generation (Orrery::CLifeSlots). luabind asks the holder for the
// object on every use (a method call, an argument); a deleted object's slot has
// moved on to another generation, so the use raises a script error "attempt to
// use a deleted engine object" instead of touching freed memory. Nothing changes
// for objects that stay alive. References (T&, const T&) and pointers to const
// objects of such classes are pushed the same way.
//
// A part of a live object that a binding hands out as a live view (a member
// the script may change, "luxParticleSystem.info") goes as an
// Orrery::ScriptPart: a checked reference to the part that checks the owner's
// life. A pointer or reference to any other class cannot be handed to a
// script at all: it does not compile (see refuse_bare_pointer below).
//
// Objects that scripts make with a bound constructor are checked the same way,
// whoever deletes them later. Give such a class one of two holder types:
// - ScriptRef<T>: the constructor puts the object into the engine (an entity
//   that queues itself): the engine alone deletes it, the script's value is a
//   checked reference from the start;
//
//     class_<CAutoRegisterAnimationEffector, bases<...>, Orrery::ScriptRef<CAutoRegisterAnimationEffector>>
//         ("AutoRegAnimationEffector").def(constructor<>())
//
// - ScriptOwnedRef<T>: the script owns the object until it hands it to the
//   engine (a screen's AttachElement: the entity list taking the object ends
//   the script's ownership, CLiveObject::IsScriptOwned): Lua's collector deletes
//   an object the script still owns; once handed over, the engine deletes it
//   and the script's value stays checked.
// A factory function whose new object is the script's the same way returns it
// through the policy adopt<Orrery::ScriptOwnedRef<T>>(result), which makes the
// same holder ("CreateCompositionSequence").
// Every live class bound with a constructor takes one of them (a plain
// constructor<> would make luabind's own holder, which follows its pointer
// unchecked once it gave its object away).
//
// Every binding translation unit must include this header before it binds or
// pushes such pointers, so that all of them use the same (checked) conversion.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <luabind/luabind.hpp>

#include "platform/core/LiveObject.h"
#include "script/ScriptIntegers.h"

namespace Orrery {
// script/ScriptHost.h: keeps an object made while the script state closes
// (nothing otherwise), for deletion after the close.
void KeepForDeletionAfterClose(CLiveObject* object);
}  // namespace Orrery

namespace Orrery {

// The text of the script error raised for a stale reference.
inline const char* DeletedObjectMessage() {
  return "attempt to use a deleted engine object (it was destroyed and removed earlier)";
}

// The part of a checked reference that does not depend on the object's class:
// the fast script methods read it without knowing the class the reference was
// made for (script/FastMethods.h).
class ScriptRefBase {
 public:
  bool IsAlive() const { return mPtr && mLife.IsAlive(); }
  // The object's address as it was given, alive or not (never to be followed unchecked).
  void* RawAddress() const { return mPtr; }

 protected:
  ScriptRefBase() = default;
  ScriptRefBase(void* p, SLifeRef life) : mPtr(p), mLife(life) {}

  void* mPtr = nullptr;
  SLifeRef mLife;
};

template <class T>
class ScriptRef : public ScriptRefBase {
 public:
  using element_type = T;

  ScriptRef() = default;
  explicit ScriptRef(T* p)
      : ScriptRefBase(const_cast<void*>(static_cast<const void*>(p)), p ? p->GetLifeRef() : SLifeRef{}) {}
  // A part of a live object (a member, a record it keeps), alive while its owner is.
  ScriptRef(T* part, SLifeRef ownerLife)
      : ScriptRefBase(const_cast<void*>(static_cast<const void*>(part)), ownerLife) {}

  // The object, or null when it was deleted.
  T* Get() const { return IsAlive() ? Ptr() : nullptr; }
  // The object; a deleted one raises the script error (luabind turns the
  // exception into a Lua error).
  T* GetChecked() const {
    if (!IsAlive()) throw std::runtime_error(DeletedObjectMessage());
    return Ptr();
  }
  // The pointer as it was given, alive or not (never to be followed unchecked).
  T* Raw() const { return Ptr(); }

 private:
  T* Ptr() const { return static_cast<T*>(mPtr); }
};

// The holder type of a class whose objects scripts make and own until they
// hand them to the engine (see the top of this file). What it holds is a
// ScriptRef; whether the script still owns the object is kept by its holder
// inside the script object (luabind::detail::script_made_holder).
template <class T>
class ScriptOwnedRef : public ScriptRef<T> {
 public:
  ScriptOwnedRef() = default;
  explicit ScriptOwnedRef(T* p) : ScriptRef<T>(p) {}
};

// A part of a live object handed to a script as a live view (not a copy: a
// change through it changes the owner), checked against the owner's life: once
// the owner is deleted, every use is the deleted-object error. A binding
// returns it where it would return a reference to the part
// ("luxParticleSystem.info"): ScriptPartOf(system, system.info).
template <class T>
struct ScriptPart {
  T* part = nullptr;
  SLifeRef ownerLife;
};

template <class T>
ScriptPart<T> ScriptPartOf(const CLiveObject& owner, T& part) {
  return ScriptPart<T>{&part, owner.GetLifeRef()};
}

// luabind's access to the object behind a holder (either kind).
template <class T>
T* get_pointer(const ScriptRef<T>& ref) {
  return ref.GetChecked();
}

}  // namespace Orrery

namespace script {
namespace fast {
// Gives the new script object on top of the stack, an object of the bound C++
// class cls whose holder is a checked_holder_base at the start of the object,
// the direct method look-up of its class (script/FastMethods.cpp): its methods
// are then found without a call into luabind, and the fast methods read its
// holder directly. Nothing changes for a class with properties or when there
// is no such look-up.
void UseDirectLookup(lua_State* L, luabind::detail::class_rep* cls);
}  // namespace fast
}  // namespace script

namespace luabind {

namespace detail {

// The part of every checked reference holder (below) that does not depend on
// the object's class. The fast script methods read it straight from the script
// object, without luabind's virtual get (script/FastMethods.h).
class checked_holder_base : public instance_holder {
 public:
  // The object's part of its script class (the class its script object was
  // made as), or null when the object was deleted.
  void* ClassPart() const {
    const Orrery::ScriptRefBase& ref = Ref();
    if (!ref.IsAlive()) return nullptr;
    return static_cast<char*>(ref.RawAddress()) + (mClassIsDynamic ? mDynamicOffset : 0);
  }

 protected:
  checked_holder_base(uint32_t dynamicId, int16_t dynamicOffset, bool classIsDynamic)
      : instance_holder(false), mClassIsDynamic(classIsDynamic), mDynamicOffset(dynamicOffset), mDynamicId(dynamicId) {}

  const Orrery::ScriptRefBase& Ref() const {
    return *std::launder(reinterpret_cast<const Orrery::ScriptRefBase*>(mRef));
  }

  bool mClassIsDynamic;    // the script class is the most derived object's (else the pointer's)
  int16_t mDynamicOffset;  // from the pointer to the most derived object
  uint32_t mDynamicId;     // the most derived object's class
  // The ScriptRef<T> of the derived holder (all of them have this layout).
  alignas(Orrery::ScriptRefBase) mutable unsigned char mRef[sizeof(Orrery::ScriptRefBase)];
};

// The holder of a checked reference pushed to a script, small enough for the
// space luabind keeps inside every script object (32 bytes; luabind's general
// holder for it is larger and lives in a heap block of its own, a cache miss
// more on every call). It answers as luabind's holder of a ScriptRef<T> does.
template <class T>
class checked_ref_holder : public checked_holder_base {
  static_assert(sizeof(Orrery::ScriptRef<T>) == sizeof(Orrery::ScriptRefBase) &&
                    std::is_standard_layout<Orrery::ScriptRef<T>>::value &&
                    std::is_trivially_destructible<Orrery::ScriptRef<T>>::value,
                "a ScriptRef is its base alone, at the same address");

 public:
  checked_ref_holder(const Orrery::ScriptRef<T>& ref, uint32_t dynamicId, int16_t dynamicOffset, bool classIsDynamic)
      : checked_holder_base(dynamicId, dynamicOffset, classIsDynamic) {
    new (mRef) Orrery::ScriptRef<T>(ref);
  }

  std::pair<void*, int> get(cast_graph const& casts, class_id target) const override {
    if (target == registered_class<Orrery::ScriptRef<T>>::id) return std::pair<void*, int>(&Typed(), 0);
    T* p = Typed().GetChecked();
    if (target == registered_class<T>::id) return std::pair<void*, int>(p, 0);
    return casts.cast(p, registered_class<T>::id, target, mDynamicId, reinterpret_cast<char*>(p) + mDynamicOffset);
  }

  void release() override { throw std::runtime_error("luabind: smart pointer does not allow ownership transfer"); }

  // Whether a pushed object's dynamic class and place fit this holder's fields.
  static bool Fits(class_id dynamicId, std::ptrdiff_t dynamicOffset) {
    return dynamicId <= UINT32_MAX && dynamicOffset >= INT16_MIN && dynamicOffset <= INT16_MAX;
  }

 private:
  Orrery::ScriptRef<T>& Typed() const { return *std::launder(reinterpret_cast<Orrery::ScriptRef<T>*>(mRef)); }
};

// The holder of an object a script made with a bound constructor (a class
// whose holder type is ScriptRef<T> or ScriptOwnedRef<T>): a checked reference
// as above. For a ScriptOwnedRef the object starts owned by the script
// (CLiveObject::IsScriptOwned) and the holder deletes it when the script object
// is collected while it still is. The engine's taking of the object (a
// screen's AttachElement queueing it in the entity list, through this script
// value or any other one of the same object) ends that ownership on the object
// itself: a flag in the holder was ended only by a hand-over through this very
// value, so an entity handed over through another value (got back from
// GetParent) was deleted by the collector while the entity list held it.
// luabind's own holder kept a bare pointer once released, which a script could
// follow after the engine deleted the object.
template <class T>
class script_made_holder : public instance_holder {
 public:
  script_made_holder(const Orrery::ScriptRef<T>& ref, bool owns, class_id dynamicId, void* dynamicPtr)
      : instance_holder(false),
        mRef(ref),
        mDynamicId(dynamicId),
        mDynamicOffset(static_cast<char*>(dynamicPtr) - static_cast<char*>(static_cast<void*>(ref.Raw()))),
        mMadeOwned(owns) {
    if (!owns) return;
    ref.Raw()->SetScriptOwned(true);
    // Made by a finalizer while the state closes: Lua finalizes it never.
    Orrery::KeepForDeletionAfterClose(ref.Raw());
  }
  ~script_made_holder() override {
    // Get() is null for an object deleted meanwhile (it is not deleted twice).
    if (!mMadeOwned) return;
    T* p = mRef.Get();
    if (p && p->IsScriptOwned()) delete p;
  }

  std::pair<void*, int> get(cast_graph const& casts, class_id target) const override {
    if (target == registered_class<Orrery::ScriptRef<T>>::id) return std::pair<void*, int>(&mRef, 0);
    T* p = mRef.GetChecked();
    if (target == registered_class<T>::id) return std::pair<void*, int>(p, 0);
    return casts.cast(p, registered_class<T>::id, target, mDynamicId, reinterpret_cast<char*>(p) + mDynamicOffset);
  }

  // luabind hands the object to C++ (adopt): the script stops owning it. An
  // object the script does not own cannot be given away.
  void release() override {
    T* p = mRef.Get();
    if (!mMadeOwned || !p || !p->IsScriptOwned())
      throw std::runtime_error("luabind: smart pointer does not allow ownership transfer");
    p->SetScriptOwned(false);
  }

 private:
  mutable Orrery::ScriptRef<T> mRef;
  class_id mDynamicId;
  std::ptrdiff_t mDynamicOffset;
  bool mMadeOwned;  // made as the script's own (a ScriptOwnedRef)
};

// luabind makes the holder of a constructed object as pointer_holder<holder
// type, class>: for the two checked holder types it is the one above.
template <class T, class Pointee>
class pointer_holder<Orrery::ScriptOwnedRef<T>, Pointee> : public script_made_holder<T> {
 public:
  pointer_holder(const Orrery::ScriptOwnedRef<T>& ref, class_id dynamicId, void* dynamicPtr)
      : script_made_holder<T>(ref, true, dynamicId, dynamicPtr) {}
};

template <class T, class Pointee>
class pointer_holder<Orrery::ScriptRef<T>, Pointee> : public script_made_holder<T> {
 public:
  pointer_holder(const Orrery::ScriptRef<T>& ref, class_id dynamicId, void* dynamicPtr)
      : script_made_holder<T>(ref, false, dynamicId, dynamicPtr) {}
};

// Pushes a new script object of the bound class cls holding the checked
// reference ref in the small holder (the object's most derived class is
// dynamicId, dynamicOffset bytes from the pointer; classIsDynamic: cls is that
// class). The caller has checked that the holder fits.
template <class T>
void push_checked_instance(lua_State* L, class_rep* cls, const Orrery::ScriptRef<T>& ref, class_id dynamicId,
                           std::ptrdiff_t dynamicOffset, bool classIsDynamic) {
  using holder = checked_ref_holder<T>;
  static_assert(sizeof(holder) <= 32, "fits the space inside a script object");
  object_rep* instance = push_new_instance(L, cls);
  void* storage = instance->allocate(sizeof(holder));
  holder* made =
      new (storage) holder(ref, static_cast<uint32_t>(dynamicId), static_cast<int16_t>(dynamicOffset), classIsDynamic);
  instance->set_instance(made);
  // The fast methods find the holder at the start of the script object (where
  // luabind keeps the space for it), as a checked_holder_base.
  if (storage == static_cast<void*>(instance) && static_cast<checked_holder_base*>(made) == storage)
    script::fast::UseDirectLookup(L, cls);
}

// luabind's make_instance for a checked reference, with the small holder when
// it fits (else luabind's own).
template <class T>
void make_checked_instance(lua_State* L, const Orrery::ScriptRef<T>& ref) {
  T* p = ref.Raw();
  std::pair<class_id, void*> dynamic = get_dynamic_class(L, p);
  const std::ptrdiff_t offset = static_cast<char*>(dynamic.second) - reinterpret_cast<char*>(p);
  if (!checked_ref_holder<T>::Fits(dynamic.first, offset)) {
    // (A part of a live object, ScriptPart, is no class of its own with a
    // holder type; its class and place always fit.)
    if constexpr (std::is_base_of<Orrery::CLiveObject, T>::value)
      make_instance(L, ref);
    else
      throw std::runtime_error("luabind: a part of an engine object does not fit its script holder");
    return;
  }
  class_rep* cls = get_pointee_class(L, ref, dynamic.first);
  if (!cls) throw std::runtime_error("Trying to use unregistered class");
  // The script class is the most derived object's when that class is bound,
  // else the pointer's own.
  push_checked_instance(L, cls, ref, dynamic.first, offset, cls->type() == type_id(typeid(*p)));
}

template <class T>
void make_checked_instance(lua_State* L, T* p) {
  make_checked_instance(L, Orrery::ScriptRef<T>(p));
}

}  // namespace detail

namespace detail {
// A part is named in the bindings' signatures as its class is.
template <class T>
struct type_to_string<Orrery::ScriptPart<T>> {
  static void get(lua_State* L) { type_to_string<T>::get(L); }
};

// A class whose objects luabind would hand to a script as a bare pointer (its
// own holder follows the pointer unchecked): neither a live object, nor one of
// luabind's Lua values, nor a string (a copy).
template <class T>
struct is_bare_class
    : std::integral_constant<bool, std::is_class<T>::value && !std::is_base_of<Orrery::CLiveObject, T>::value &&
                                       !is_value_wrapper<T>::value &&
                                       !std::is_same<typename std::remove_cv<T>::type, std::string>::value> {};

// Which converter below a pointer or reference to T takes (a pointer to const
// has forms of its own).
template <class T>
using if_live = std::enable_if_t<std::is_base_of<Orrery::CLiveObject, T>::value && !std::is_const<T>::value>;
template <class T>
using if_live_const = std::enable_if_t<std::is_base_of<Orrery::CLiveObject, T>::value>;
template <class T>
using if_bare = std::enable_if_t<is_bare_class<T>::value && !std::is_const<T>::value>;
template <class T>
using if_bare_const = std::enable_if_t<is_bare_class<T>::value>;

// Never compiles (the condition depends on T, so only a use fails).
template <class T>
struct never : std::false_type {};

template <class T>
constexpr void refuse_bare_pointer() {
  static_assert(never<T>::value,
                "a pointer or reference into an engine object is handed to a script unchecked: make the class a "
                "live object (Orrery::CLiveObject), or hand out a copy or an Orrery::ScriptPart");
}
}  // namespace detail

// Pointers and references to live objects are pushed as checked references
// (null becomes nil; luabind pushed a reference as a bare pointer); reading
// them back from Lua goes through the holder's checked get_pointer.
template <class T>
struct default_converter<T*, detail::if_live<T>> : detail::pointer_converter {
  using detail::pointer_converter::apply;
  void apply(lua_State* L, T* p) {
    if (!p) {
      lua_pushnil(L);
      return;
    }
    detail::make_checked_instance(L, p);
  }
};

template <class T>
struct default_converter<T* const, detail::if_live<T>> : default_converter<T*> {};

template <class T>
struct default_converter<T* const&, detail::if_live<T>> : default_converter<T*> {};

template <class T>
struct default_converter<T*&, detail::if_live<T>> : default_converter<T*> {};

template <class T>
struct default_converter<T const*, detail::if_live_const<T>> : detail::const_pointer_converter {
  using detail::const_pointer_converter::apply;
  void apply(lua_State* L, T const* p) { default_converter<T*>().apply(L, const_cast<T*>(p)); }
};

template <class T>
struct default_converter<T const* const, detail::if_live_const<T>> : default_converter<T const*> {};

template <class T>
struct default_converter<T&, detail::if_live<T>> : detail::ref_converter {
  using detail::ref_converter::apply;
  void apply(lua_State* L, T& r) { detail::make_checked_instance(L, &r); }
};

template <class T>
struct default_converter<T const&, detail::if_live_const<T>> : detail::const_ref_converter {
  using detail::const_ref_converter::apply;
  void apply(lua_State* L, T const& r) { detail::make_checked_instance(L, const_cast<T*>(&r)); }
};

// A live view of a part of a live object (Orrery::ScriptPart).
template <class T>
struct default_converter<Orrery::ScriptPart<T>> : native_converter_base<Orrery::ScriptPart<T>> {
  static int compute_score(lua_State*, int) { return -1; }  // never an argument
  Orrery::ScriptPart<T> from(lua_State*, int) { return {}; }
  void to(lua_State* L, const Orrery::ScriptPart<T>& view) {
    if (!view.part) {
      lua_pushnil(L);
      return;
    }
    detail::make_checked_instance(L, Orrery::ScriptRef<T>(view.part, view.ownerLife));
  }
};

// Handing a script a bare pointer or reference to any other class does not
// compile (detail::refuse_bare_pointer): a script keeps what it is given, and
// a bare one reads freed memory once its object is gone (a game state's
// record, a particle system's settings, the play field's list were handed out
// so). Every class scripts get by pointer or reference is a live object, and
// a part of one goes as an Orrery::ScriptPart. Reading such arguments from
// scripts is unchanged.
template <class T>
struct default_converter<T*, detail::if_bare<T>> : detail::pointer_converter {
  using detail::pointer_converter::apply;
  void apply(lua_State* L, T* p) {
    detail::refuse_bare_pointer<T>();
    detail::pointer_converter::apply(L, p);
  }
};

template <class T>
struct default_converter<T* const, detail::if_bare<T>> : default_converter<T*> {};

template <class T>
struct default_converter<T* const&, detail::if_bare<T>> : default_converter<T*> {};

template <class T>
struct default_converter<T*&, detail::if_bare<T>> : default_converter<T*> {};

template <class T>
struct default_converter<T const*, detail::if_bare_const<T>> : detail::const_pointer_converter {
  using detail::const_pointer_converter::apply;
  void apply(lua_State* L, T const* p) {
    detail::refuse_bare_pointer<T>();
    detail::const_pointer_converter::apply(L, p);
  }
};

template <class T>
struct default_converter<T const* const, detail::if_bare_const<T>> : default_converter<T const*> {};

template <class T>
struct default_converter<T&, detail::if_bare<T>> : detail::ref_converter {
  using detail::ref_converter::apply;
  void apply(lua_State* L, T& r) {
    detail::refuse_bare_pointer<T>();
    detail::ref_converter::apply(L, r);
  }
};

template <class T>
struct default_converter<T const&, detail::if_bare_const<T>> : detail::const_ref_converter {
  using detail::const_ref_converter::apply;
  void apply(lua_State* L, T const& r) {
    detail::refuse_bare_pointer<T>();
    detail::const_ref_converter::apply(L, r);
  }
};

}  // namespace luabind
