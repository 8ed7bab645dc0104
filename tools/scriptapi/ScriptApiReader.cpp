/*
 * Reads back what a script state has registered. ReadInterface first walks luabind's class
 * registry and reads each C++ class through ReadClass. ReadClass takes methods, properties and
 * operators from the class table and class functions from the default table. ReadInterface then
 * walks the globals, skipping the names a fresh state with Lua's libraries and luabind already
 * has. Functions are read through ReadFunction, which turns each luabind overload into a signature
 * string and parses it with script::ParseSignature. Fast methods are first swapped for the binding
 * they replace, each reader restores the stack it was given, and all lists come back sorted by
 * name.
 */
#include "tools/scriptapi/ScriptApiReader.h"

#include <algorithm>
#include <cstring>

#include <lua.hpp>
#include <luabind/detail/call.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>
#include <luabind/make_function.hpp>

#include "script/FastMethods.h"
#include "script/ScriptRegistry.h"
#include "script/ScriptSignatures.h"

namespace scriptapi {

namespace {

using luabind::detail::class_rep;
using luabind::detail::function_object;

// The overloads of the luabind function at `index`, in the order luabind tries them.
std::vector<SOverload> Overloads(lua_State* L, int index, const std::string& name) {
  std::vector<SOverload> out;
  // Upvalue 1 is read as a userdata holding a pointer to the first function_object; the overloads
  // are chained through `next`. When it holds no userdata, `slot` is null and the list is empty.
  lua_getupvalue(L, index, 1);
  auto* slot = static_cast<function_object**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  for (const function_object* f = slot ? *slot : nullptr; f != nullptr; f = f->next) {
    // format_signature pushes the signature text, which is parsed and then popped.
    f->format_signature(L, name.c_str());
    out.push_back(script::ParseSignature(lua_tostring(L, -1), name));
    lua_pop(L, 1);
  }
  return out;
}

// A function value at `index` as a script sees it: a luabind function (or a
// fast method standing in for one) with its overloads, or a plain C or Lua
// function.
SFunction ReadFunction(lua_State* L, int index, const std::string& name) {
  // Made absolute because the pushes below shift relative indices: with 5 values on the stack, -1
  // becomes 5.
  index = index < 0 ? lua_gettop(L) + index + 1 : index;
  SFunction f;
  f.name = name;
  if (script::fast::PushReplacedBinding(L, index)) {
    f = ReadFunction(L, -1, name);
    lua_pop(L, 1);
    return f;
  }
  if (luabind::detail::is_luabind_function(L, index)) {
    f.overloads = Overloads(L, index, name);
  } else {
    f.plain = true;
    // Plain functions carry no luabind types, so their argument and result text comes from a
    // registered description, when one exists.
    f.described = FindCFunctionDescription(L, index, f.arguments, f.results);
  }
  return f;
}

bool IsProperty(lua_State* L, int index) {
  return lua_iscfunction(L, index) && lua_tocfunction(L, index) == &luabind::detail::property_tag;
}

// The type a property gives: its getter's result.
SProperty ReadProperty(lua_State* L, int index, const std::string& name) {
  SProperty p;
  p.name = name;
  // Upvalue 1 holds the getter and upvalue 2 the setter. The type stays empty when the getter has
  // no overloads, and the property is writable only when a setter function is present.
  lua_getupvalue(L, index, 1);
  if (lua_isfunction(L, -1)) {
    SFunction getter = ReadFunction(L, -1, name);
    if (!getter.overloads.empty()) p.type = getter.overloads.front().result;
  }
  lua_pop(L, 1);
  lua_getupvalue(L, index, 2);
  p.writable = lua_isfunction(L, -1);
  lua_pop(L, 1);
  return p;
}

// Pushes the binding behind the value at `index`: the luabind function a fast
// method stands in for (each class has a fast method of its own), else the value.
void PushBinding(lua_State* L, int index) {
  if (!script::fast::PushReplacedBinding(L, index)) lua_pushvalue(L, index);
}

// True when the base's entry `key` is the same binding as the value at `index`.
bool SameAsBase(lua_State* L, const class_rep* base, int index, const char* key) {
  // The stack grows to the value's binding, the base's table, the base's entry and that entry's
  // binding. So -1 is compared with -4, and all four are popped. A key the base lacks gives nil,
  // which never equals a function.
  PushBinding(L, index);
  base->get_table(L);
  lua_getfield(L, -1, key);
  PushBinding(L, -1);
  const bool same = lua_rawequal(L, -1, -4) != 0;
  lua_pop(L, 4);
  return same;
}

SClass ReadClass(lua_State* L, class_rep* cls) {
  SClass c;
  c.name = cls->name();
  for (const class_rep* base : cls->bases())
    if (base) c.bases.push_back(base->name());
  cls->get_table(L);
  // Kept absolute because lua_next needs the table while the stack grows inside the loop.
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    // Only string keys are read. lua_tostring on a number key would convert it in place and break
    // lua_next.
    if (lua_type(L, -2) == LUA_TSTRING) {
      const std::string key = lua_tostring(L, -2);
      const int value = lua_gettop(L);
      if (IsProperty(L, value)) {
        c.properties.push_back(ReadProperty(L, value, key));
      } else if (lua_isfunction(L, value)) {
        // A name counts as inherited when any base holds the very same binding under it.
        bool fromBase = false;
        for (const class_rep* base : cls->bases())
          if (base && SameAsBase(L, base, value, key.c_str())) fromBase = true;
        // Constructors take the class's name, while operators are kept only when the class defines
        // its own.
        if (key == "__init") {
          c.constructors = ReadFunction(L, value, c.name).overloads;
        } else if (key.compare(0, 2, "__") == 0) {
          if (!fromBase) c.operators.push_back(ReadFunction(L, value, key));
        } else if (fromBase) {
          c.inherited.push_back(key);
        } else {
          c.methods.push_back(ReadFunction(L, value, key));
        }
      }
    }
    // Only the value is popped; the key stays for lua_next.
    lua_pop(L, 1);
  }
  // Functions of the class itself (bound with `.scope[...]`, called as
  // `Class.Name(...)`): in its default table and not among its methods.
  lua_pop(L, 1);
  cls->get_default_table(L);
  const int defaults = lua_gettop(L);
  // The default table may be missing, in which case no class functions are read.
  if (lua_istable(L, defaults)) {
    lua_pushnil(L);
    while (lua_next(L, defaults) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
        const std::string key = lua_tostring(L, -2);
        // A key also found in the class table is a method, already read above. After the two pops,
        // -1 is again the default table's function.
        cls->get_table(L);
        lua_getfield(L, -1, key.c_str());
        const bool method = !lua_isnil(L, -1);
        lua_pop(L, 2);
        if (!method && key.compare(0, 2, "__") != 0) c.classFunctions.push_back(ReadFunction(L, -1, key));
      }
      lua_pop(L, 1);
    }
  }
  // Drops the default table, or whatever get_default_table pushed, back to where the class table
  // was.
  lua_settop(L, defaults - 1);
  auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(c.classFunctions.begin(), c.classFunctions.end(), byName);
  std::sort(c.methods.begin(), c.methods.end(), byName);
  std::sort(c.properties.begin(), c.properties.end(), byName);
  std::sort(c.operators.begin(), c.operators.end(), byName);
  std::sort(c.inherited.begin(), c.inherited.end());
  return c;
}

// The global names of a plain state: Lua's libraries and luabind's own.
std::set<std::string> PlainGlobals() {
  std::set<std::string> names;
  // A throwaway state, built and closed on each call. Its global names are the ones ReadInterface
  // leaves out.
  lua_State* P = luaL_newstate();
  luaL_openlibs(P);
  luabind::open(P);
  lua_pushnil(P);
  while (lua_next(P, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(P, -2) == LUA_TSTRING) names.insert(lua_tostring(P, -2));
    lua_pop(P, 1);
  }
  lua_close(P);
  return names;
}

std::string ValueType(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TUSERDATA) {
    // A luabind instance is named by its class. Any other value gets Lua's type name, such as
    // "userdata" or "table".
    if (luabind::detail::object_rep* o = luabind::detail::get_instance(L, index))
      if (o->crep()) return o->crep()->name();
  }
  return lua_typename(L, lua_type(L, index));
}

}  // namespace

std::string RawSignature(const std::string& name, const SOverload& o) {
  std::string s = o.result + " " + name + "(";
  // For example, result "float", name "SetX" and args {"CEntity&", "float"} give "float
  // SetX(CEntity&,float)".
  for (std::size_t i = 0; i < o.args.size(); ++i) s += (i ? "," : "") + o.args[i];
  return s + ")";
}

std::string RawListing(const SInterface& api) {
  std::string out;
  auto function = [&out](const std::string& prefix, const SFunction& f) {
    if (f.plain) out += prefix + f.name + " (plain)\n";
    for (const SOverload& o : f.overloads) out += prefix + RawSignature(f.name, o) + "\n";
  };
  for (const SClass& c : api.classes) {
    out += "class " + c.name;
    // Renders as "class A : B, C".
    for (const std::string& b : c.bases) out += (b == c.bases.front() ? " : " : ", ") + b;
    out += "\n";
    const std::string in = "  " + c.name + ".";
    for (const SOverload& o : c.constructors) out += in + RawSignature("__init", o) + "\n";
    for (const SFunction& f : c.classFunctions) function(in + "(class) ", f);
    for (const SFunction& f : c.methods) function(in, f);
    for (const SFunction& f : c.operators) function(in, f);
    for (const SProperty& p : c.properties)
      out += in + p.name + " property " + p.type + (p.writable ? " rw" : " r") + "\n";
    for (const std::string& name : c.inherited) out += in + name + " inherited\n";
  }
  for (const SFunction& f : api.functions) function("function ", f);
  for (const SValue& v : api.values) out += "value " + v.name + " " + v.type + "\n";
  return out;
}

SInterface ReadInterface(lua_State* L) {
  SInterface api;
  const int top = lua_gettop(L);
  luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
  if (registry) {
    for (const auto& entry : registry->get_classes()) {
      class_rep* cls = entry.second;
      // Only C++ classes are kept; classes defined in Lua are not.
      if (cls && cls->get_class_type() == class_rep::cpp_class) api.classes.push_back(ReadClass(L, cls));
    }
  }
  const std::set<std::string> plain = PlainGlobals();
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    // A registration that replaced a standard global under the same name is skipped here too.
    if (lua_type(L, -2) == LUA_TSTRING && plain.count(lua_tostring(L, -2)) == 0) {
      const std::string name = lua_tostring(L, -2);
      // These would otherwise appear twice, so classes are skipped here and listed from the class
      // registry above.
      if (luabind::detail::is_class_rep(L, -1)) {
        // listed from the class registry
      } else if (lua_isfunction(L, -1)) {
        api.functions.push_back(ReadFunction(L, -1, name));
      } else {
        SValue v{name, ValueType(L, -1), ""};
        if (lua_type(L, -1) == LUA_TSTRING) {
          v.shown = "\"" + std::string(lua_tostring(L, -1)) + "\"";
        } else if (lua_type(L, -1) == LUA_TNUMBER) {
          // A copy is converted so the value's own slot stays a number.
          lua_pushvalue(L, -1);
          v.shown = lua_tostring(L, -1);
          lua_pop(L, 1);
        } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
          v.shown = lua_toboolean(L, -1) ? "true" : "false";
        }
        api.values.push_back(v);
      }
    }
    lua_pop(L, 1);
  }
  // Returns the stack to its height on entry.
  lua_settop(L, top);
  auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
  // Table traversal order is arbitrary; sorting keeps RawListing equal for equal interfaces.
  std::sort(api.classes.begin(), api.classes.end(), byName);
  std::sort(api.functions.begin(), api.functions.end(), byName);
  std::sort(api.values.begin(), api.values.end(), byName);
  return api;
}

}  // namespace scriptapi
