#include "script/FastMethods.h"

#include <string>
#include <vector>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

#include "Orrery/Core/Log/GameLog.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace script {

namespace {

// After every other registration (rows are small numbers).
constexpr int kFastMethodsRow = 1 << 20;

struct Queued {
  const std::type_info* cls;
  FastMethod method;
};

std::vector<Queued>& Queue() {
  static std::vector<Queued> queue;
  return queue;
}

// Puts a fast method in place of the binding `name` of the class and of every
// class whose table holds that same binding (copied there when it was bound as
// a base).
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
  lua_pushstring(L, m.name);
  lua_pushcclosure(L, m.function, 1);
  const int fast = lua_gettop(L);
  for (const auto& entry : registry->get_classes()) {
    luabind::detail::class_rep* cls = entry.second;
    if (!cls || cls->get_class_type() != luabind::detail::class_rep::cpp_class) continue;
    cls->get_table(L);
    lua_getfield(L, -1, m.name);
    const bool inherited = lua_rawequal(L, -1, original) != 0;
    lua_pop(L, 1);
    if (inherited) {
      lua_pushvalue(L, fast);
      lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 3);  // the owner's table, its binding, the fast form
}

void ApplyFastMethods() {
  lua_State* L = CScriptHost::Instance().GetState();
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

}  // namespace

bool QueueFastMethodsFor(const std::type_info& cls, std::initializer_list<FastMethod> methods) {
  static bool queued = QueueFileRegistration(&ApplyFastMethods, kFastMethodsRow);
  (void)queued;
  for (const FastMethod& m : methods) Queue().push_back(Queued{&cls, m});
  return true;
}

}  // namespace script
