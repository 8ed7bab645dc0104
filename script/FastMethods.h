#pragma once
// Fast script methods: the hot methods of bound classes (an entity's position,
// opacity, scale, angle, an animation's frame), called thousands of times a frame,
// as plain Lua C functions instead of luabind's general call (which scores every
// overload against every argument, about ten times slower).
//
// Bind the class with luabind as usual (the method keeps its .def, so its
// documentation and derived classes stay as they are), then, in the same
// registration function, ask for the fast form of the methods:
//
//   script::UseFastMethods<CEntity>({
//       FAST_METHOD(CEntity, SetXY), FAST_METHOD(CEntity, GetX), ...});
//
// After the batch of registrations (script/ScriptRegistry.h), each listed method
// is replaced by its fast form in its class and in every bound class that
// inherited that very binding (a derived class that binds the name itself keeps
// its own); a class registered in a later batch (a test's probe class) gets them
// after its batch. The fast
// form keeps what the binding guaranteed:
// - the object comes through its holder, so a stale reference to a deleted
//   engine object raises the same script error ("attempt to use a deleted engine
//   object ..."): a checked reference of the class the method was taken from has
//   its holder read straight from the script object, every other object goes
//   through luabind's;
// - the argument count and types are checked ("SetXY: argument 2 must be a
//   number, got string"), numbers only where luabind took numbers, booleans only
//   where it took booleans;
// - an exception thrown by the method becomes a script error;
// - every error names the calling script's line, as luabind's calls do
//   (script/ScriptErrors.h).
// Supported signatures: members (const or not) taking float, double, int,
// unsigned or bool, returning nothing or one of those.
//
// Include only in binding .cpp files (it pulls in luabind).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/luabind.hpp>

#include "script/ArgumentErrors.h"
#include "script/CheckedPointer.h"
#include "script/ScriptErrors.h"
#include "script/ScriptIntegers.h"

namespace script {

namespace fast {

// A script error raised after the C++ frames are left: Lua's error jumps over
// them, so nothing with a destructor may be alive there. It is raised with the
// calling script's line in front, as every script error the engine raises
// (script/ScriptErrors.h).
// The text is written only when an error is set: a call that succeeds (nearly
// every call) does not clear it.
struct Error {
  char text[320];
  bool set = false;
  bool placed;  // the text names its place already (a RaisedScriptError); written by Set
  template <class... A>
  void Set(const char* format, A... args) {
    std::snprintf(text, sizeof text, format, args...);
    set = true;
    placed = false;
  }
  // The text of an exception the method (or the holder) threw.
  void SetFrom(const std::exception& e) {
    char buffer[256];
    Set("%s", ExceptionText(e, buffer, sizeof buffer));
    placed = dynamic_cast<const RaisedScriptError*>(&e) != nullptr;
  }
  // Raises it; never returns.
  int Raise(lua_State* L) const {
    if (placed) {
      lua_pushstring(L, text);
      return lua_error(L);
    }
    return RaiseScriptError(L, text);
  }
};

inline const char* MethodName(lua_State* L) {
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  return name ? name : "method";
}

// Where a class's part C lies in the objects of one script class: asking the
// holder for the object as its own class needs no search through luabind's class
// graph (a map look-up on every call otherwise); C is then a fixed distance away.
struct SelfPlace {
  const luabind::detail::class_rep* crep = nullptr;
  luabind::type_id type;  // crep's class: a class_rep freed with its Lua state and
                          // made again at the same address is another entry
  luabind::detail::class_id id = 0;
  std::ptrdiff_t offset = 0;
};

// True when a and b name the very same type_info object. luabind's type_id
// compares the names' text; one type's type_info is one object in this program,
// so the same object is the same class, and two objects (which cannot happen for
// one class here) would only miss the table. This runs on every fast call.
static_assert(sizeof(luabind::type_id) == sizeof(const std::type_info*) &&
                  std::is_trivially_copyable<luabind::type_id>::value,
              "luabind::type_id holds one type_info pointer");
inline bool SameTypeObject(const luabind::type_id& a, const luabind::type_id& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// True when cls is the class `type` or derives from it: then the part of that
// class lies at the same distance in every object of cls.
inline bool IsClassOrDerived(const luabind::detail::class_rep* cls, const luabind::type_id& type) {
  if (!cls) return false;
  if (cls->type() == type) return true;
  for (const luabind::detail::class_rep* base : cls->bases())
    if (IsClassOrDerived(base, type)) return true;
  return false;
}

// The object the method is called on, through its luabind holder (which checks
// that an engine object is still alive, and throws otherwise).
template <class C>
C* GeneralSelf(lua_State* L, bool constMethod, Error& error) {
  luabind::detail::object_rep* obj = luabind::detail::get_instance(L, 1);
  if (!obj) {
    error.Set("%s: no object to call it on (call it with a colon: object:%s(...)), got %s", MethodName(L),
              MethodName(L), luaL_typename(L, 1));
    return nullptr;
  }
  if (obj->is_const() && !constMethod) {
    error.Set("%s: cannot be called on a constant object", MethodName(L));
    return nullptr;
  }
  try {
    // One small table per class C; scripts run on one thread.
    static SelfPlace places[8];
    const luabind::detail::class_rep* crep = obj->crep();
    SelfPlace& place = places[(reinterpret_cast<uintptr_t>(crep) >> 4) % 8];
    if (place.crep == crep && crep && SameTypeObject(place.type, crep->type())) {
      std::pair<void*, int> own = obj->get_instance(place.id);
      if (own.first) return reinterpret_cast<C*>(static_cast<char*>(own.first) + place.offset);
    }
    std::pair<void*, int> p = obj->get_instance(luabind::detail::registered_class<C>::id);
    if (p.second >= 0 && p.first) {
      const luabind::detail::class_id id = IsClassOrDerived(crep, luabind::type_id(typeid(C)))
                                               ? crep->classes().get(crep->type())
                                               : luabind::detail::unknown_class;
      if (id != luabind::detail::unknown_class) {
        std::pair<void*, int> own = obj->get_instance(id);
        if (own.first) {
          place.crep = crep;
          place.type = crep->type();
          place.id = id;
          place.offset = static_cast<char*>(p.first) - static_cast<char*>(own.first);
        }
      }
      return static_cast<C*>(p.first);
    }
    const std::string unmade = UnmadeObjectProblem(L, 1);
    if (!unmade.empty())
      error.Set("%s: %s", MethodName(L), unmade.c_str());
    else
      error.Set("%s: the object is not of the class that has this method", MethodName(L));
  } catch (const std::exception& e) {
    error.SetFrom(e);
  } catch (...) {
    error.Set("%s", kUnknownExceptionText);
  }
  return nullptr;
}

// What a fast method keeps for the class table it sits in (its second
// upvalue): the class's direct look-up metatable (null for a class without
// one; the registry keeps it as long as the Lua state, as long as the method),
// and where the method's class lies in that class's objects, learned on the
// first call on such an object (a fixed distance: no bound class derives
// virtually).
struct ClassPlace {
  const void* metatable = nullptr;
  const luabind::detail::class_rep* crep = nullptr;  // the class
  std::ptrdiff_t offset = 0;
  bool known = false;
};

// Where luabind's script object keeps the pointer to its holder (found on the
// first checked reference made, see UseDirectLookup; -1 before, or when it was
// not found: then no object gets the direct look-up).
extern std::ptrdiff_t gHolderSlot;

// Lua 5.1 keeps a full userdata's metatable and size in the header right
// before its bytes. Read there, a fast call needs no call into Lua to learn
// them (lua_getmetatable, lua_objlen); the layout is checked on a real
// userdata before the first object gets the direct look-up (UseDirectLookup),
// and the calls into Lua stand in when it does not match.
struct UserdataHeader {
  const void* metatable;
  const void* environment;
  std::size_t size;
};
extern bool gUserdataHeaderKnown;
inline const UserdataHeader& HeaderOf(const void* data) {
  return *reinterpret_cast<const UserdataHeader*>(static_cast<const char*>(data) - sizeof(UserdataHeader));
}

// True when the full userdata `object` (at index 1), which carries the direct
// look-up metatable of the class `crep`, really is a checked reference of that
// class as make_checked_instance makes it: luabind's script object of that
// class, its holder inside it. A script could put the metatable on another
// value with the debug library's setmetatable (a Vector, a file handle, an
// object of another class); its bytes are no holder of ours.
inline bool IsDirectReference(lua_State* L, const void* object, const luabind::detail::class_rep* crep) {
  const std::size_t size = gUserdataHeaderKnown ? HeaderOf(object).size : lua_objlen(L, 1);
  if (size != sizeof(luabind::detail::object_rep)) return false;
  return static_cast<const luabind::detail::object_rep*>(object)->crep() == crep &&
         *reinterpret_cast<const void* const*>(static_cast<const char*>(object) + gHolderSlot) == object;
}

// The metatable of the full userdata `object` at index 1 (as lua_topointer gives it).
inline const void* MetatableOf(lua_State* L, const void* object) {
  if (gUserdataHeaderKnown) return HeaderOf(object).metatable;
  if (!lua_getmetatable(L, 1)) return nullptr;
  const void* metatable = lua_topointer(L, -1);
  lua_pop(L, 1);
  return metatable;
}

// The last object a fast method was called on (per method).
struct LastCall {
  uintptr_t object = 0;
  uintptr_t self = 0;
};

// Scripts walk many objects a frame, mostly in the order they were made, and
// objects made one after the other (each with its script object) tend to lie a
// steady distance apart. So each call asks the memory for the lines the call on
// the object the same distance further on will read: there the script object's
// header (the metatable that Lua's method look-up reads, in Lua 5.1's userdata
// header 24 bytes before the data, and its size) and its holder with luabind's
// pointer to it and its class (the first 48 bytes), and the first line or two
// of the object itself (where entities keep what their hot methods touch). A
// wrong guess costs a little memory traffic, never a result.
template <bool Write>
inline void PrefetchNext(LastCall& last, const void* object, const void* self) {
  const uintptr_t o = reinterpret_cast<uintptr_t>(object), p = reinterpret_cast<uintptr_t>(self);
  const uintptr_t objectStep = o - last.object, selfStep = p - last.self;
  last.object = o;
  last.self = p;
  constexpr uintptr_t kNear = uintptr_t{1} << 16;  // steps beyond this are no walk
  if (objectStep + kNear > 2 * kNear || selfStep + kNear > 2 * kNear) return;
  const char* nextObject = reinterpret_cast<const char*>(o + objectStep);
  const char* nextSelf = reinterpret_cast<const char*>(p + selfStep);
  __builtin_prefetch(nextObject - 24, 0);
  __builtin_prefetch(nextObject + 16, 0);
  __builtin_prefetch(nextObject + 47, 0);  // the holder, luabind's pointer to it and the class
  __builtin_prefetch(nextSelf, Write ? 1 : 0);
  __builtin_prefetch(nextSelf + 63, Write ? 1 : 0);
}

// The object the method is called on. A checked reference of the class whose
// table holds this fast method carries that class's direct look-up metatable
// (upvalue 2; only such references get it, see make_checked_instance): its
// holder is read straight from the script object, once the object is seen to
// be one (IsDirectReference). Every other object goes through luabind's holder
// (GeneralSelf). Both give the same errors.
template <class C, bool Write>
C* Self(lua_State* L, bool constMethod, Error& error, LastCall& last) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return GeneralSelf<C>(L, constMethod, error);
  void* object = lua_touserdata(L, 1);
  auto* place = static_cast<ClassPlace*>(lua_touserdata(L, lua_upvalueindex(2)));
  if (!place->metatable || MetatableOf(L, object) != place->metatable) return GeneralSelf<C>(L, constMethod, error);
  if (!IsDirectReference(L, object, place->crep)) {
    // Not one of luabind's script objects (luabind's way would read it as one).
    error.Set("%s: the object is not of the class that has this method", MethodName(L));
    return nullptr;
  }
  const auto* holder = std::launder(static_cast<const luabind::detail::checked_holder_base*>(object));
  char* part = static_cast<char*>(holder->ClassPart());
  if (!part) {
    error.Set("%s", Orrery::DeletedObjectMessage());
    return nullptr;
  }
  C* self;
  if (place->known) {
    self = reinterpret_cast<C*>(part + place->offset);
  } else {
    self = GeneralSelf<C>(L, constMethod, error);
    if (!self) return nullptr;
    place->offset = reinterpret_cast<char*>(self) - part;
    place->known = true;
  }
  PrefetchNext<Write>(last, object, self);
  return self;
}

template <class T>
struct Arg {
  static_assert(std::is_arithmetic<T>::value, "fast methods take numbers and booleans only");
  // Integers as luabind takes them (script/ScriptIntegers.h): a number out of
  // the type's range (NaN, infinite, huge) is refused, `outOfRange` set.
  static bool Read(lua_State* L, int index, T& out, bool& outOfRange) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    if constexpr (std::is_integral<T>::value) {
      if (!script::IntegerFromNumber(lua_tonumber(L, index), out)) {
        outOfRange = true;
        return false;
      }
    } else {
      out = static_cast<T>(lua_tonumber(L, index));
    }
    return true;
  }
  static const char* Expected() { return "a number"; }
};

template <>
struct Arg<bool> {
  static bool Read(lua_State* L, int index, bool& out, bool&) {
    if (lua_type(L, index) != LUA_TBOOLEAN) return false;
    out = lua_toboolean(L, index) != 0;
    return true;
  }
  static const char* Expected() { return "a boolean"; }
};

template <class T>
void Push(lua_State* L, T value) {
  if constexpr (std::is_same<T, bool>::value)
    lua_pushboolean(L, value ? 1 : 0);
  else
    lua_pushnumber(L, static_cast<lua_Number>(value));
}

// Why argument `position` (the object not counted) was refused.
template <class T>
void SetArgumentError(lua_State* L, int position, bool outOfRange, Error& error) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (outOfRange) {
      error.Set("%s: argument %d %s", MethodName(L), position,
                script::IntegerRangeProblem(lua_tonumber(L, position + 1),
                                            std::numeric_limits<std::make_unsigned_t<T>>::digits)
                    .c_str());
      return;
    }
  }
  error.Set("%s: argument %d must be %s, got %s", MethodName(L), position, Arg<T>::Expected(),
            luaL_typename(L, position + 1));
}

template <class... A, size_t... I>
bool ReadArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] std::tuple<A...>& args, std::index_sequence<I...>,
              [[maybe_unused]] Error& error) {
  bool ok = true;
  [[maybe_unused]] bool outOfRange = false;
  // Left to right; the first bad argument is reported (Lua counts the object as 1).
  ((ok = ok && (Arg<A>::Read(L, static_cast<int>(I) + 2, std::get<I>(args), outOfRange) ||
                (SetArgumentError<A>(L, static_cast<int>(I) + 1, outOfRange, error), false))),
   ...);
  return ok;
}

template <class C, bool Const, class R, class... A>
struct Caller {
  template <class M>
  static int Call(lua_State* L, M method, LastCall& last) {
    Error error;
    int results = 0;
    {
      constexpr int n = static_cast<int>(sizeof...(A));
      std::tuple<std::decay_t<A>...> args;
      C* self = Self<C, std::is_void<R>::value>(L, Const, error, last);
      if (self && lua_gettop(L) != n + 1) {
        error.Set("%s: takes %d argument%s, got %d", MethodName(L), n, n == 1 ? "" : "s", lua_gettop(L) - 1);
      } else if (self) {
        if (ReadArgs(L, args, std::index_sequence_for<A...>{}, error)) {
          try {
            if constexpr (std::is_void<R>::value) {
              std::apply([&](auto... a) { (self->*method)(a...); }, args);
            } else {
              const R r = std::apply([&](auto... a) { return (self->*method)(a...); }, args);
              Push(L, r);
              results = 1;
            }
          } catch (const std::exception& e) {
            error.SetFrom(e);
          } catch (...) {
            error.Set("%s", kUnknownExceptionText);
          }
        }
      }
    }
    if (error.set) return error.Raise(L);
    return results;
  }
};

template <auto Method>
struct Traits;
template <class C, class R, class... A, R (C::*M)(A...)>
struct Traits<M> {
  using Class = C;
  static int Call(lua_State* L) {
    static LastCall last;
    return Caller<C, false, R, A...>::Call(L, M, last);
  }
};
template <class C, class R, class... A, R (C::*M)(A...) const>
struct Traits<M> {
  using Class = C;
  static int Call(lua_State* L) {
    static LastCall last;
    return Caller<C, true, R, A...>::Call(L, M, last);
  }
};

}  // namespace fast

struct FastMethod {
  const char* name;
  lua_CFunction function;
};

// The fast form of C::Method (the class may be a base of C whose method C inherits).
#define FAST_METHOD(C, Method) \
  ::script::FastMethod { #Method, &::script::fast::Traits < &C::Method> ::Call }

// Lists the fast forms of methods that class C binds (under those names). Call
// it from the registration function that binds C (script/ScriptRegistry.h),
// after binding C; the host puts them in place once that function's batch of
// registrations has run, in C and in every class registered from then on that
// inherits those bindings.
void UseFastMethodsFor(const std::type_info& cls, std::initializer_list<FastMethod> methods);
template <class C>
void UseFastMethods(std::initializer_list<FastMethod> methods) {
  UseFastMethodsFor(typeid(C), methods);
}

// Puts every listed fast method in place, for the classes registered so far
// (the host calls it after each batch of registrations).
void ApplyFastMethods(lua_State* L);

namespace fast {
// When the value at `index` is a fast method, pushes the luabind binding it
// stands in for (its overloads keep their argument and result types) and
// returns true; pushes nothing otherwise.
bool PushReplacedBinding(lua_State* L, int index);
}  // namespace fast

}  // namespace script
