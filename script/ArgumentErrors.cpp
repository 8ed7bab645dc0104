#include "script/ArgumentErrors.h"

#include <cstring>
#include <set>
#include <vector>

#include <lua.hpp>
#include <luabind/class.hpp>  // luabind/detail/constructor.hpp, with what it needs
#include <luabind/detail/call.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/make_function.hpp>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptSignatures.h"

namespace script {

namespace {

using luabind::detail::class_rep;
using luabind::detail::function_object;

const char kNoMatch[] = "No matching overload found, candidates:";
const char kAmbiguous[] = "Ambiguous, candidates:";

std::vector<const class_rep*> Classes(lua_State* L) {
  std::vector<const class_rep*> out;
  if (luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L))
    for (const auto& entry : registry->get_classes())
      if (entry.second && entry.second->get_class_type() == class_rep::cpp_class) out.push_back(entry.second);
  return out;
}

const class_rep* ClassNamed(lua_State* L, const std::string& name) {
  for (const class_rep* c : Classes(L))
    if (name == c->name()) return c;
  return nullptr;
}

bool Derives(const class_rep* c, const std::string& name) {
  if (!c) return false;
  if (name == c->name()) return true;
  for (const class_rep* base : c->bases())
    if (Derives(base, name)) return true;
  return false;
}

// An argument as the script gave it.
struct SGiven {
  int type = LUA_TNONE;
  const class_rep* crep = nullptr;  // a bound class's object
  std::string shown;                // "number", "nil", "Sprite"
};

SGiven ReadGiven(lua_State* L, int index) {
  SGiven g;
  g.type = lua_type(L, index);
  if (g.type == LUA_TUSERDATA)
    if (luabind::detail::object_rep* o = luabind::detail::get_instance(L, index)) g.crep = o->crep();
  g.shown = g.crep ? g.crep->name() : lua_typename(L, g.type);
  return g;
}

// Where the table of `cls` holds the function at `fn`: as a method or
// constructor ("__init"), or as a property's setter or getter. Returns the key.
bool FindInClass(lua_State* L, const class_rep* cls, int fn, std::string& key, bool& property) {
  cls->get_table(L);
  const int table = lua_gettop(L);
  bool found = false;
  lua_pushnil(L);
  while (!found && lua_next(L, table) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      if (lua_rawequal(L, -1, fn)) {
        found = true;
        property = false;
      } else if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) == &luabind::detail::property_tag) {
        for (int up = 1; up <= 2 && !found; ++up) {
          lua_getupvalue(L, -1, up);
          found = lua_rawequal(L, -1, fn) != 0;
          lua_pop(L, 1);
        }
        property = found;
      }
      if (found) key = lua_tostring(L, -2);
    }
    lua_pop(L, 1);
  }
  lua_settop(L, table - 1);
  return found;
}

// The most basic class, from `cls` up, whose table holds the same entry under
// `key`: the class that bound it (luabind copies a base's entries into the
// classes built on it).
const class_rep* BindingClass(lua_State* L, const class_rep* cls, const std::string& key) {
  cls->get_table(L);
  lua_getfield(L, -1, key.c_str());
  const int entry = lua_gettop(L);
  const class_rep* owner = cls;
  for (bool climbed = true; climbed;) {
    climbed = false;
    for (const class_rep* base : owner->bases()) {
      if (!base) continue;
      base->get_table(L);
      lua_getfield(L, -1, key.c_str());
      const bool same = lua_rawequal(L, -1, entry) != 0;
      lua_pop(L, 2);
      if (same) {
        owner = base;
        climbed = true;
        break;
      }
    }
  }
  lua_pop(L, 2);
  return owner;
}

std::string Expected(const SScriptType& t) {
  const std::string article = (t.name.find_first_of("AEIOUaeiou") == 0) ? "an " : "a ";
  return article + t.name + (t.maybeNil ? " or nil" : "");
}

// Whether a given argument fits a type as luabind converts it; unknown kinds fit.
bool Fits(const SGiven& g, const SScriptType& t) {
  if (t.name == "number") return g.type == LUA_TNUMBER;
  if (t.name == "string") return g.type == LUA_TSTRING;
  if (t.name == "boolean") return g.type == LUA_TBOOLEAN;
  if (t.name == "table") return g.type == LUA_TTABLE;
  if (t.isClass) return (t.maybeNil && g.type == LUA_TNIL) || Derives(g.crep, t.name);
  return true;
}

struct SForm {
  std::vector<SScriptType> args;
  const SDocEntry* doc = nullptr;
};

std::string ShowForm(const std::string& call, const SForm& f) {
  std::string out = call + "(";
  for (std::size_t i = 0; i < f.args.size(); ++i) {
    out += i ? ", " : "";
    if (f.doc && i < f.doc->args.size()) out += f.doc->args[i] + ": ";
    out += ShowScriptType(f.args[i]);
  }
  return out + ")";
}

std::string ArgumentName(const SForm& f, std::size_t i) {
  return f.doc && i < f.doc->args.size() ? " (" + f.doc->args[i] + ")" : "";
}

// The bound function running at stack `level` and the arguments it was given.
struct SCalled {
  std::vector<SGiven> given;
  std::string key;    // the name it is bound under ("__init" for a constructor)
  std::string owner;  // the class that bound it
  bool property = false, constructor = false, method = false, selfGiven = false;
  std::vector<SSignature> signatures;
  std::set<std::string> classes;
  std::string call;  // as a script writes it: "CEntity:SetTag", "Vector", "Vector.x", "GetMousePos"
  // For a constructor called on what it cannot make (Sprite.__init(nil)):
  // luabind's text for it, said whatever the other arguments are.
  std::string selfError;
  // For a method or property called on an object whose bound part was never
  // made: what UnmadeObjectProblem says.
  std::string unmadeSelf;
};

// Whether `fn` is the constructor of `cls`: the "__init" of its table of
// methods (what a call of the class runs) or of its table of values (what
// Sprite.__init reads: luabind puts a second function object there).
bool HoldsConstructor(lua_State* L, const class_rep* cls, int fn) {
  bool same = false;
  for (int table = 0; table < 2 && !same; ++table) {
    if (table == 0)
      cls->get_table(L);
    else
      cls->get_default_table(L);
    lua_pushliteral(L, "__init");
    lua_rawget(L, -2);
    same = lua_rawequal(L, -1, fn) != 0;
    lua_pop(L, 2);
  }
  return same;
}

// The class whose constructor `fn` is, or null: the most basic class that
// holds it (a class built on another without a constructor of its own has
// the base's copied into its tables).
const class_rep* ConstructorClass(lua_State* L, int fn) {
  for (const class_rep* cls : Classes(L)) {
    if (!HoldsConstructor(L, cls, fn)) continue;
    for (bool climbed = true; climbed;) {
      climbed = false;
      for (const class_rep* base : cls->bases())
        if (base && HoldsConstructor(L, base, fn)) {
          cls = base;
          climbed = true;
          break;
        }
    }
    return cls;
  }
  return nullptr;
}

// False when the function at `level` is no luabind function. Its last
// `notArguments` values are not its arguments (the error it raises).
bool ReadCalled(lua_State* L, int level, SCalled& c, int notArguments = 0) {
  const int top = lua_gettop(L);
  lua_Debug ar;
  if (!lua_getstack(L, level, &ar)) return false;
  // The arguments, where the call left them (read first: at level 0, the
  // running function's values end at the top of the stack).
  const int values = FrameValueCount(L, &ar);
  for (int n = 1; n <= values - notArguments; ++n) {
    lua_getlocal(L, &ar, n);
    c.given.push_back(ReadGiven(L, -1));
    lua_pop(L, 1);
  }
  if (!lua_getinfo(L, "f", &ar)) return false;
  const int fn = lua_gettop(L);
  if (!luabind::detail::is_luabind_function(L, fn)) {
    lua_settop(L, top);
    return false;
  }
  lua_getupvalue(L, fn, 1);
  auto* slot = static_cast<function_object**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  const function_object* overloads = slot ? *slot : nullptr;
  if (!overloads) {
    lua_settop(L, top);
    return false;
  }

  // What was called: a method, a property, a constructor or a global function.
  c.key = overloads->name;
  if (!c.given.empty() && c.given[0].crep && FindInClass(L, c.given[0].crep, fn, c.key, c.property)) {
    c.owner = BindingClass(L, c.given[0].crep, c.key)->name();
    c.constructor = c.key == "__init";
    c.method = !c.constructor;
    c.selfGiven = true;
  }
  for (const class_rep* cls : Classes(L)) c.classes.insert(cls->name());
  for (const function_object* f = overloads; f != nullptr; f = f->next) {
    f->format_signature(L, c.key.c_str());
    c.signatures.push_back(ParseSignature(lua_tostring(L, -1), c.key));
    lua_pop(L, 1);
  }
  if (!c.selfGiven) {
    // Not called on an object of its class: a method called with a dot, on
    // nil or on another object, or a global function.
    for (const SSignature& s : c.signatures) {
      if (s.args.empty()) continue;
      const SScriptType first = ReadScriptType(s.args[0], c.classes);
      const class_rep* cls = first.isClass ? ClassNamed(L, first.name) : nullptr;
      std::string found;
      if (cls && FindInClass(L, cls, fn, found, c.property) && found != "__init") {
        c.key = found;
        c.owner = BindingClass(L, cls, c.key)->name();
        c.method = true;
        break;
      }
    }
  }
  if (c.key == "__init") {
    // A constructor, called through its class (Sprite(...), where the first
    // argument is the object luabind made for it) or on a value of the
    // script's choice (Sprite.__init(x), a Lua class's __init calling its
    // base's): the class is the one whose constructor it is, and a first
    // argument it cannot make is what the error says.
    const class_rep* cls = c.constructor ? ClassNamed(L, c.owner) : ConstructorClass(L, fn);
    if (cls) {
      c.owner = cls->name();
      c.constructor = true;
      c.method = false;
      c.property = false;
      if (lua_checkstack(L, 2)) {
        int self = lua_gettop(L) + 1;  // no value: called without arguments
        if (!c.given.empty() && lua_getlocal(L, &ar, 1) != nullptr) self = lua_gettop(L);
        c.selfError = luabind::detail::construct_self_error(L, self, cls);
      }
    }
  }
  if ((c.method || c.property) && c.selfGiven && lua_checkstack(L, 1) && lua_getlocal(L, &ar, 1) != nullptr)
    c.unmadeSelf = UnmadeObjectProblem(L, lua_gettop(L));
  lua_settop(L, top);
  c.call = c.constructor ? c.owner : c.method ? c.owner + ":" + c.key : c.property ? c.owner + "." + c.key : c.key;
  return true;
}

}  // namespace

bool StartsWith(const char* s, const char* head) { return std::strncmp(s, head, std::strlen(head)) == 0; }

int FrameValueCount(lua_State* L, lua_Debug* ar) {
  int values = 0;
  while (lua_getlocal(L, ar, values + 1) != nullptr) {
    lua_pop(L, 1);
    ++values;
  }
  return values;
}

std::string GivenName(lua_State* L, int index) { return ReadGiven(L, index).shown; }

std::string UnmadeObjectProblem(lua_State* L, int index) {
  const luabind::detail::object_rep* o = luabind::detail::get_instance(L, index);
  if (!o || o->holder() || !o->crep() || o->crep()->get_class_type() != class_rep::lua_class) return "";
  // The bound class it is based on, through its Lua classes (bounded: a
  // script can make a class its own base).
  const class_rep* bound = nullptr;
  std::vector<const class_rep*> todo{o->crep()};
  for (int steps = 0; !todo.empty() && !bound && steps < 1000; ++steps) {
    const class_rep* c = todo.back();
    todo.pop_back();
    for (const class_rep* base : c->bases()) {
      if (!base) continue;
      if (base->get_class_type() == class_rep::cpp_class) {
        bound = base;
        break;
      }
      todo.push_back(base);
    }
  }
  if (!bound) return "";
  const std::string name = bound->name(), its = o->crep()->name() ? o->crep()->name() : "(unnamed)";
  return "the " + its + " object has no " + name + " made (a class based on " + name + " makes it by calling " + name +
         ".__init(self, ...) in its __init)";
}

std::string Counted(std::size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

bool IsArgumentError(const char* message) {
  return message != nullptr && (StartsWith(message, kNoMatch) || StartsWith(message, kAmbiguous));
}

std::string ArgumentErrorText(lua_State* L, const char* message, int level, int notArguments) {
  if (!IsArgumentError(message)) return "";
  const bool ambiguous = StartsWith(message, kAmbiguous);
  SCalled c;
  if (!ReadCalled(L, level, c, notArguments)) return "";
  if (!c.selfError.empty()) return c.selfError;
  if (!c.unmadeSelf.empty()) return (c.property ? c.owner + "." + c.key : c.call) + ": " + c.unmadeSelf;
  const std::vector<SGiven>& given = c.given;
  const std::vector<SSignature>& signatures = c.signatures;
  const std::set<std::string>& classes = c.classes;
  const std::string& key = c.key;
  const std::string& owner = c.owner;
  const bool property = c.property, constructor = c.constructor, method = c.method, selfGiven = c.selfGiven;

  const std::string& call = c.call;
  if (method && !selfGiven) {
    return call + ": no " + owner + " to call it on (call it with a colon: object:" + key + "(...)), got " +
           (given.empty() ? std::string("no argument") : given[0].shown);
  }
  if (property) {
    SScriptType t;
    for (const SSignature& s : signatures)
      if (s.args.size() == 2) t = ReadScriptType(s.args[1], classes);
    const std::string got = given.size() > 1 ? given[1].shown : "nothing";
    return owner + "." + key + " must be " + (t.name.empty() ? std::string("another value") : Expected(t)) + ", got " +
           got;
  }

  const bool skipFirst = method || constructor;
  const std::vector<SGiven> args(given.begin() + (skipFirst && !given.empty() ? 1 : 0), given.end());
  std::vector<SForm> forms;
  for (const SSignature& s : signatures) {
    SForm f;
    f.args = ScriptArguments(s, skipFirst, classes);
    f.doc = FindDescription(method ? owner : "", constructor ? owner : key, static_cast<int>(f.args.size()));
    forms.push_back(f);
  }
  std::string givenList;
  for (std::size_t i = 0; i < args.size(); ++i) givenList += (i ? ", " : "") + args[i].shown;

  if (forms.size() == 1 && !ambiguous) {
    const SForm& f = forms.front();
    const std::string form = ShowForm(call, f);
    if (args.size() != f.args.size())
      return call + ": takes " + Counted(f.args.size()) + ", got " + std::to_string(args.size()) +
             (args.empty() ? "" : " (" + givenList + ")") + "; it takes " + form;
    for (std::size_t i = 0; i < args.size(); ++i)
      if (!Fits(args[i], f.args[i]))
        return call + ": argument " + std::to_string(i + 1) + ArgumentName(f, i) + " must be " + Expected(f.args[i]) +
               ", got " + args[i].shown + "; it takes " + form;
  }
  std::string out = call + ": " +
                    (ambiguous ? "the arguments (" + givenList + ") fit more than one of its forms"
                               : "no form of it takes (" + givenList + ")") +
                    "; its forms:";
  for (const SForm& f : forms) out += "\n  " + ShowForm(call, f);
  return out;
}

std::string BoundArgumentName(lua_State* L, int index) {
  SCalled c;
  if (!ReadCalled(L, 0, c)) return "";
  if (c.property) return c.call + " ";
  const int self = c.method || c.constructor ? 1 : 0;
  const int position = index - self;
  const SDocEntry* doc = FindDescription(c.method ? c.owner : "", c.constructor ? c.owner : c.key,
                                         static_cast<int>(c.given.size()) - self);
  std::string out = c.call + ": argument " + std::to_string(position);
  if (doc && position >= 1 && position <= static_cast<int>(doc->args.size()))
    out += " (" + doc->args[static_cast<std::size_t>(position - 1)] + ")";
  return out + " ";
}

}  // namespace script
