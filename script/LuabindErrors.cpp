#include "script/LuabindErrors.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

#include "script/ArgumentErrors.h"
#include "script/CheckedPointer.h"
#include "script/LibraryWrappers.h"
#include "script/ScriptErrors.h"

// The linker's names for lua_error while it is wrapped: every call of it in
// the program reaches __wrap_lua_error, which calls Lua's own as
// __real_lua_error.
extern "C" {
int __real_lua_error(lua_State* L);
int __wrap_lua_error(lua_State* L);
}

namespace script {

namespace {

// luabind's texts, as its sources raise them.
const char kReadOnlyHead[] = "property '";
const char kReadOnlyTail[] = "' is read only";
const char kNoStatic[] = "no static ";
const char kNoStaticAt[] = "no static value at ";
const char kInClass[] = " in class '";
const char kZeroByteKey[] = "' (followed by embedded 0)";
const char kMakeProperty[] = "make_property() called with wrong number of arguments.";
const char kSuper[] = "DEPRECATION: 'super' has been deprecated";
const char kPropertyTag[] = "luabind: property_tag function can't be called";
const char kClassName[] = "invalid construct, expected class name";
const char kClassBase[] = "expected class to derive from or a newline";
const char kClassNameZero[] = "luabind does not support class names with extra nulls";

bool HasTail(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string ArgumentCount(int n) { return n == 0 ? std::string("no argument") : Counted(static_cast<std::size_t>(n)); }

// "no static 'Nope' in class 'CEntity'" and its two other forms: the class
// reads a name it lacks (its own functions and values are its members).
std::string NoStaticText(const std::string& message) {
  const std::size_t in = message.rfind(kInClass);
  if (in == std::string::npos || message.empty() || message.back() != '\'') return "";
  const std::string cls = message.substr(in + std::strlen(kInClass), message.size() - in - std::strlen(kInClass) - 1);
  std::string key = message.substr(0, in);
  if (StartsWith(key.c_str(), kNoStaticAt)) {
    // A key that is neither a string nor a number: "no static value at table-index".
    key.erase(0, std::strlen(kNoStaticAt));
    const std::size_t dash = key.rfind("-index");
    return cls + " has no member at a " + key.substr(0, dash) + " key (its members are named by strings)";
  }
  key.erase(0, std::strlen(kNoStatic));
  const bool zero = HasTail(key, kZeroByteKey);
  if (zero) key.erase(key.size() - std::strlen(kZeroByteKey));
  if (key.size() < 2 || key.front() != '\'' || (!zero && key.back() != '\'')) return "";
  key = key.substr(1, key.size() - (zero ? 1 : 2));
  return cls + " has no member '" + key + "'" + (zero ? " (the name holds a zero byte after that)" : "");
}

// The text in a script's terms for luabind's `message`, raised by the C
// function at stack `level`, whose last `notArguments` values are not its
// arguments. Empty when there is none.
std::string LuabindErrorText(lua_State* L, const char* message, int level, int notArguments) {
  if (IsArgumentError(message)) return ArgumentErrorText(L, message, level, notArguments);
  lua_Debug ar;
  if (!lua_getstack(L, level, &ar)) return "";
  const int arguments = FrameValueCount(L, &ar) - notArguments;
  const std::string text = message;

  if (StartsWith(message, kReadOnlyHead) && HasTail(text, kReadOnlyTail)) {
    // Raised by the objects' __newindex: its first argument is the object.
    const std::size_t head = std::strlen(kReadOnlyHead);
    const std::string name = text.substr(head, text.size() - head - std::strlen(kReadOnlyTail));
    std::string cls;
    if (arguments >= 1 && lua_getlocal(L, &ar, 1) != nullptr) {
      if (luabind::detail::object_rep* o = luabind::detail::get_instance(L, -1)) cls = o->crep()->name();
      lua_pop(L, 1);
    }
    return (cls.empty() ? "the property '" + name + "'" : cls + "." + name) +
           " is read only: a script can read it, not set it";
  }
  if (StartsWith(message, kNoStatic)) return NoStaticText(text);
  if (text == kMakeProperty)
    return "property: takes the function that reads the property and, for one that can be set, the one that "
           "sets it (1 or 2 arguments), got " +
           ArgumentCount(arguments);
  if (StartsWith(message, kSuper))
    return "super() is not available: call the base class's __init directly, as Base.__init(self, ...)";
  if (text == kPropertyTag)
    return "a property made with property() is not a function to call: make it a member of a class, as "
           "Class.name = property(get, set)";
  if (text == kClassName) {
    std::string got = "got " + ArgumentCount(arguments);
    if (arguments == 1 && lua_getlocal(L, &ar, 1) != nullptr) {
      got = lua_type(L, -1) == LUA_TSTRING ? "got '" + std::string(lua_tostring(L, -1)) + "', which reads as a number"
                                           : "got " + GivenName(L, -1);
      lua_pop(L, 1);
    }
    return "class: takes the class's name as a string, as in class 'Name', " + got;
  }
  if (text == kClassBase) {
    std::string got;
    if (arguments >= 1 && lua_getlocal(L, &ar, 1) != nullptr) {
      got = ", got " + GivenName(L, -1);
      lua_pop(L, 1);
    }
    return "class: the base in class 'Name'(Base) must be a class" + got;
  }
  if (text == kClassNameZero) return "class: a class's name must not hold a zero byte";
  return "";
}

// What the protected part hands back: the message (on the stack below it
// meanwhile) and the text to raise instead, cut to the buffer.
struct SSaying {
  const char* message;
  char text[8192];
};

// Runs in a protected call of its own, one level above the raising function:
// a Lua error here (the scripts' memory ran out) is raised instead.
int SayProtected(lua_State* L) {
  SSaying* saying = static_cast<SSaying*>(lua_touserdata(L, 1));
  PushScriptPosition(L);
  const char* position = lua_tostring(L, -1);
  try {
    const std::string text = LuabindErrorText(L, saying->message, 1, 1);
    if (!text.empty()) std::snprintf(saying->text, sizeof saying->text, "%s%s", position, text.c_str());
  } catch (...) {
    // Only an allocation can fail here: said as Lua says it.
    std::snprintf(saying->text, sizeof saying->text, "%s", "not enough memory");
  }
  return 0;
}

bool gSaying = false;  // an error raised while one is said is left as it is

// The "__init" of a class without a constructor: luabind calls it with the
// object it is making, of the class the script called.
int NoConstructor(lua_State* L) {
  const luabind::detail::object_rep* made = luabind::detail::get_instance(L, 1);
  const char* cls = made != nullptr ? made->crep()->name() : "the class";
  return RaiseScriptError(
      L, lua_pushfstring(L, "%s has no constructor: a script cannot make one by calling the class", cls));
}

// Whether `m` is one of the texts luabind raises. Makes no allocation.
bool IsLuabindErrorText(const char* m) {
  if (m == nullptr) return false;
  if (IsArgumentError(m)) return true;
  for (const char* head :
       {kReadOnlyHead, kNoStatic, kMakeProperty, kSuper, kPropertyTag, kClassName, kClassBase, kClassNameZero})
    if (StartsWith(m, head)) return true;
  return false;
}

// --- class 'Name' (Base) ---------------------------------------------------------

using luabind::detail::class_rep;

// luabind's stage-2 function (the one `class 'Name'` returns), whose upvalue 1
// is the class being declared.
lua_CFunction gAddBase = nullptr;

// Whether `cls` is among the classes `base` is based on (itself included).
// The bases are walked once each: a graph made before this check (none is)
// would not hold the walk.
bool BasedOn(const class_rep* base, const class_rep* cls) {
  std::vector<const class_rep*> todo{base};
  std::unordered_set<const class_rep*> seen;
  while (!todo.empty()) {
    const class_rep* c = todo.back();
    todo.pop_back();
    if (c == cls) return true;
    if (c == nullptr || !seen.insert(c).second) continue;
    for (const class_rep* b : c->bases()) todo.push_back(b);
  }
  return false;
}

// The stage-2 function in the engine's form (upvalue 1: the class declared,
// as luabind's): a base that is the class or is based on it is refused, and
// anything else goes to luabind's own, called in this frame.
int AddClassBase(lua_State* L) {
  if (luabind::detail::is_class_rep(L, 1)) {
    const class_rep* cls = static_cast<const class_rep*>(lua_touserdata(L, lua_upvalueindex(1)));
    const class_rep* base = static_cast<const class_rep*>(lua_touserdata(L, 1));
    if (cls != nullptr && base != nullptr) {
      if (base == cls) return luaL_error(L, "class '%s' cannot be based on itself", cls->name());
      if (BasedOn(base, cls))
        return luaL_error(L, "class '%s' cannot be based on '%s', which is based on '%s'", cls->name(), base->name(),
                          cls->name());
    }
  }
  return gAddBase(L);
}

// `class` in the engine's form: luabind's own (upvalue 1, in this frame),
// whose stage-2 function is given the engine's form.
int DeclareClass(lua_State* L) {
  const int results = CallLibraryOwn(L);
  if (results != 1 || !lua_iscfunction(L, -1) || lua_getupvalue(L, -1, 1) == nullptr) return results;
  const lua_CFunction own = lua_tocfunction(L, -2);
  if (gAddBase == nullptr) gAddBase = own;
  if (own != gAddBase) {  // not the stage-2 function known
    lua_pop(L, 1);
    return 1;
  }
  lua_pushcclosure(L, &AddClassBase, 1);
  return 1;
}

}  // namespace

void InstallClassBaseCheck(lua_State* L) { WrapLibraryFunction(L, "class", &DeclareClass); }

void SayLuabindErrorInScriptTerms(lua_State* L) {
  if (gSaying || lua_type(L, -1) != LUA_TSTRING) return;
  const char* message = lua_tostring(L, -1);
  if (!IsLuabindErrorText(message)) return;
  // Only a C function raises luabind's texts; a script's error() never comes
  // here (Lua raises it inside its own library).
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "S", &ar) || std::strcmp(ar.what, "C") != 0) return;
  if (!lua_checkstack(L, 4)) return;
  SSaying saying;
  saying.message = message;
  saying.text[0] = '\0';
  gSaying = true;
  const int status = lua_cpcall(L, &SayProtected, &saying);
  gSaying = false;
  if (status != 0) {
    lua_replace(L, -2);  // the scripts' memory ran out: that error instead
    return;
  }
  if (saying.text[0] == '\0') return;
  lua_pushstring(L, saying.text);
  lua_replace(L, -2);
}

void InstallMissingConstructors(lua_State* L) {
  luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
  if (registry == nullptr) return;
  for (const auto& entry : registry->get_classes()) {
    luabind::detail::class_rep* cls = entry.second;
    if (cls == nullptr || cls->get_class_type() != luabind::detail::class_rep::cpp_class) continue;
    cls->get_table(L);
    lua_pushliteral(L, "__init");
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pushliteral(L, "__init");
      lua_pushcfunction(L, &NoConstructor);
      lua_rawset(L, -4);
    }
    lua_pop(L, 2);
  }
}

}  // namespace script

int __wrap_lua_error(lua_State* L) {
  script::SayLuabindErrorInScriptTerms(L);
  return __real_lua_error(L);
}
