#include "script/ScriptOperators.h"

#include <cstring>
#include <exception>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/detail/operator_id.hpp>
#include <luabind/lua_include.hpp>

#include "script/CheckedPointer.h"
#include "script/ScriptErrors.h"

namespace script {

namespace {

using luabind::detail::object_rep;

// The object's part of its own script class, or null when it has none. A
// deleted engine object makes its holder throw: *deleted tells.
void* OwnPart(object_rep* o, bool* deleted) {
  *deleted = false;
  try {
    const luabind::detail::class_rep* cls = o->crep();
    return o->get_instance(cls->classes().get(cls->type())).first;
  } catch (const std::exception&) {
    *deleted = true;
  }
  return nullptr;
}

bool IsDeleted(object_rep* o) {
  bool deleted = false;
  OwnPart(o, &deleted);
  return deleted;
}

// The object's part of the class `of`'s script class (null when it has none);
// both objects are alive.
void* PartAs(object_rep* o, const object_rep* of) {
  try {
    const luabind::detail::class_rep* cls = of->crep();
    return o->get_instance(cls->classes().get(cls->type())).first;
  } catch (const std::exception&) {
  }
  return nullptr;
}

// "==" of two live objects without a bound operator: the same C++ object, seen
// as either one's class.
bool SameObject(object_rep* a, object_rep* b) {
  void* pa = PartAs(a, a);
  void* pb = PartAs(b, a);
  if (!pb) {
    pa = PartAs(a, b);
    pb = PartAs(b, b);
  }
  return pb != nullptr && pa == pb;
}

// Every operator of every bound object. Upvalue 1: the operator's name
// ("__tostring"); upvalue 2: true for the unary ones luabind calls with the
// object alone (unary minus, "#").
int Operator(lua_State* L) {
  const char* op = lua_tostring(L, lua_upvalueindex(1));
  const bool unary = lua_toboolean(L, lua_upvalueindex(2)) != 0;
  object_rep* operands[2] = {luabind::detail::get_instance(L, 1), luabind::detail::get_instance(L, 2)};

  for (object_rep* o : operands) {
    if (!o || !IsDeleted(o)) continue;
    if (std::strcmp(op, "__tostring") == 0) {
      lua_pushfstring(L, "%s object: deleted", o->crep()->name());
      return 1;
    }
    if (std::strcmp(op, "__eq") == 0) {
      lua_pushboolean(L, 0);
      return 1;
    }
    return RaiseScriptError(L, Orrery::DeletedObjectMessage());
  }

  // The operator that the class of the first bound operand binds (luabind's
  // order), called with the operands.
  for (int i = 1; i <= 2; ++i) {
    if (!operands[i - 1]) continue;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_gettable(L, i);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    lua_insert(L, 1);
    if (unary) lua_settop(L, 2);  // the object alone
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
  }

  // None bound.
  object_rep* first = operands[0] ? operands[0] : operands[1];
  if (std::strcmp(op, "__eq") == 0) {
    lua_pushboolean(L, operands[0] && operands[1] && SameObject(operands[0], operands[1]));
    return 1;
  }
  if (!first) return RaiseScriptError(L, lua_pushfstring(L, "operator %s: no bound object among its operands", op));
  const char* constness = first->is_const() ? "const " : "";
  if (std::strcmp(op, "__tostring") == 0) {
    lua_pushfstring(L, "%s%s object: %p", constness, first->crep()->name(), PartAs(first, first));
    return 1;
  }
  return RaiseScriptError(
      L, lua_pushfstring(L, "%sclass %s: no %s operator defined.", constness, first->crep()->name(), op));
}

// tostring of a class: "class CEntity". luabind's adds the C++ type's name
// ("class Vector (luxVector)").
int ClassText(lua_State* L) {
  const auto* cls = static_cast<const luabind::detail::class_rep*>(lua_touserdata(L, 1));
  lua_pushfstring(L, "class %s", cls != nullptr && cls->name() != nullptr ? cls->name() : "(unnamed)");
  return 1;
}

}  // namespace

void InstallObjectOperators(lua_State* L) {
  luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
  if (!registry) return;
  for (int classes : {registry->cpp_class(), registry->lua_class()}) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, classes);
    lua_pushliteral(L, "__tostring");
    lua_pushcfunction(L, &ClassText);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, registry->cpp_instance());
  for (int op = 0; op < luabind::detail::number_of_operators; ++op) {
    lua_pushstring(L, luabind::detail::get_operator_name(op));
    lua_pushvalue(L, -1);
    lua_pushboolean(L, op == luabind::detail::op_unm || op == luabind::detail::op_len);
    lua_pushcclosure(L, &Operator, 2);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

}  // namespace script
