#include "script/FastMethods.h"

#include <string>
#include <vector>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "script/ScriptHost.h"
#include "script/ScriptIntegers.h"

namespace script {

namespace {

struct Queued {
  const std::type_info* cls;
  FastMethod method;
};

std::vector<Queued>& Queue() {
  static std::vector<Queued> queue;
  return queue;
}

// The key of the registry table that holds each class's direct look-up (or
// false for a class that keeps luabind's).
char sDirectLookupTag = 0;

// The key of the registry table that maps each fast method to the luabind
// binding it stands in for (whose argument and result types stay readable).
char sReplacedTag = 0;

// Pushes that table, made on first use.
void PushReplacedTable(lua_State* L) { PushRegistryTable(L, &sReplacedTag); }

// True when the class table holds a property (a value luabind computes by
// calling a function on the object): a plain table look-up would hand out the
// property's marker instead of its value.
bool HasProperties(lua_State* L, int table) {
  bool found = false;
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_tocfunction(L, -1) == &luabind::detail::property_tag) found = true;
    lua_pop(L, 1);
  }
  return found;
}

// __newindex of an object with the direct look-up: a field set on the object
// itself must shadow its class's entries, which only luabind's look-up does. The
// object goes back to luabind's metatable for good (upvalue 1), then luabind's
// __newindex (upvalue 2) sets the field.
int DirectLookupNewIndex(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setmetatable(L, 1);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_insert(L, 1);
  lua_call(L, 3, 0);
  return 0;
}

// Pushes the metatable for objects of cls with the direct look-up, made from
// luabind's instance metatable: the same entries (luabind's mark that tells
// its objects apart, __gc, the operators, __metatable), __index the class table
// itself (so methods bound or replaced later are found too), and
// DirectLookupNewIndex. Pushes false for a class with properties.
void PushNewDirectLookup(lua_State* L, luabind::detail::class_rep* cls) {
  cls->get_table(L);
  const int table = lua_gettop(L);
  if (HasProperties(L, table)) {
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable_ref());
  const int general = lua_gettop(L);
  lua_newtable(L);
  const int fast = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, general) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, fast);
  }
  lua_pushliteral(L, "__index");
  lua_pushvalue(L, table);
  lua_rawset(L, fast);
  lua_pushliteral(L, "__newindex");
  lua_pushvalue(L, general);
  lua_pushliteral(L, "__newindex");
  lua_rawget(L, general);
  lua_pushcclosure(L, &DirectLookupNewIndex, 2);
  lua_rawset(L, fast);
  lua_replace(L, table);  // the result where the class table was
  lua_settop(L, table);
}

// Pushes the direct look-up metatable of cls (made on first use, then kept in
// the registry), or false for a class that keeps luabind's.
void PushDirectLookup(lua_State* L, luabind::detail::class_rep* cls) {
  PushRegistryTable(L, &sDirectLookupTag);
  lua_pushlightuserdata(L, cls);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    PushNewDirectLookup(L, cls);
    lua_pushlightuserdata(L, cls);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);  // the registry's table
}

// Puts a fast method in place of the binding `name` of the class and of every
// class whose table holds that same binding (copied there when it was bound as
// a base). Each class gets a closure of its own: the name (upvalue 1) and a
// ClassPlace (2) for the class.
void Replace(lua_State* L, luabind::detail::class_registry* registry, luabind::detail::class_rep* owner,
             const FastMethod& m) {
  owner->get_table(L);
  lua_getfield(L, -1, m.name);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2);
    CGameLog::Instance().Warning(std::string("Fast script method ") + m.name + ": class " + owner->name() +
                                 " binds no such method; the luabind form stays");
    return;
  }
  const int original = lua_gettop(L);
  // The luabind binding behind it: the entry itself, or the binding an earlier
  // batch's fast method stands in for.
  PushReplacedTable(L);
  const int replaced = lua_gettop(L);
  lua_pushvalue(L, original);
  lua_rawget(L, replaced);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushvalue(L, original);
  }
  const int binding = lua_gettop(L);
  for (const auto& entry : registry->get_classes()) {
    luabind::detail::class_rep* cls = entry.second;
    if (!cls || cls->get_class_type() != luabind::detail::class_rep::cpp_class) continue;
    cls->get_table(L);
    lua_getfield(L, -1, m.name);
    const bool inherited = lua_rawequal(L, -1, original) != 0;
    lua_pop(L, 1);
    if (inherited) {
      lua_pushstring(L, m.name);
      auto* place = new (lua_newuserdata(L, sizeof(fast::ClassPlace))) fast::ClassPlace();
      place->crep = cls;
      PushDirectLookup(L, cls);
      if (lua_istable(L, -1)) place->metatable = lua_topointer(L, -1);
      lua_pop(L, 1);
      lua_pushcclosure(L, m.function, 2);
      lua_pushvalue(L, -1);
      lua_pushvalue(L, binding);
      lua_rawset(L, replaced);
      lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 4);  // the owner's table, its entry, the replaced table, the binding
}

}  // namespace

void ApplyFastMethods(lua_State* L) {
  luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
  if (!registry) return;
  for (const Queued& q : Queue()) {
    luabind::detail::class_rep* owner = registry->find_class(luabind::type_id(*q.cls));
    if (!owner) {
      CGameLog::Instance().Warning(std::string("Fast script method ") + q.method.name +
                                   ": its class is not bound; nothing replaced");
      continue;
    }
    Replace(L, registry, owner, q.method);
  }
}

namespace fast {

bool PushReplacedBinding(lua_State* L, int index) {
  index = index < 0 ? lua_gettop(L) + index + 1 : index;
  PushReplacedTable(L);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (!lua_isnil(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

std::ptrdiff_t gHolderSlot = -1;
bool gUserdataHeaderKnown = false;

namespace {

// Whether a full userdata's header holds its metatable and size where
// UserdataHeader says, tried on one.
bool UserdataHeaderAsExpected(lua_State* L) {
  const std::size_t size = sizeof(luabind::detail::object_rep);
  const void* data = lua_newuserdata(L, size);
  lua_newtable(L);
  const void* metatable = lua_topointer(L, -1);
  lua_setmetatable(L, -2);
  const UserdataHeader& header = HeaderOf(data);
  const bool known = header.metatable == metatable && header.size == size;
  lua_pop(L, 1);
  return known;
}

}  // namespace

void UseDirectLookup(lua_State* L, luabind::detail::class_rep* cls) {
  if (!cls || cls->get_class_type() != luabind::detail::class_rep::cpp_class) return;
  static const bool headerKnown = (gUserdataHeaderKnown = UserdataHeaderAsExpected(L));
  (void)headerKnown;
  // The script object on top keeps its holder inside itself, at its start: the
  // word after the holder's space that points there is luabind's pointer to
  // the holder (its place is private to luabind; found once, on a real object).
  const char* object = static_cast<const char*>(lua_touserdata(L, -1));
  if (gHolderSlot < 0 && object) {
    constexpr std::size_t kWord = sizeof(void*);
    for (std::size_t at = 32; at + kWord <= sizeof(luabind::detail::object_rep); at += kWord) {
      if (*reinterpret_cast<const void* const*>(object + at) == object) {
        gHolderSlot = static_cast<std::ptrdiff_t>(at);
        break;
      }
    }
  }
  if (gHolderSlot < 0) return;
  PushDirectLookup(L, cls);
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

}  // namespace fast

void UseFastMethodsFor(const std::type_info& cls, std::initializer_list<FastMethod> methods) {
  for (const FastMethod& m : methods) Queue().push_back(Queued{&cls, m});
}

}  // namespace script
