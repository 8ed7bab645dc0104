#pragma once
// Reads what is registered with a script state: every bound class (its bases,
// constructors, methods, properties and operators, each overload's argument and
// result types as luabind records them) and every global the registrations
// made (functions with their overloads, classes, other values). The reference
// docs/script-api.md is written from this (tools/scriptapi/script_api_main.cpp).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/ScriptSignatures.h"

struct lua_State;

namespace scriptapi {

// One overload as luabind writes it: "float SetX(CEntity&,float)".
using SOverload = script::SSignature;

struct SFunction {
  std::string name;
  std::vector<SOverload> overloads;
  bool plain = false;      // a Lua C or Lua function: luabind recorded no types
  bool described = false;  // a plain one registered with its description (RegisterCFunctions)
  std::string arguments;   // the description's
  std::string results;
};

struct SProperty {
  std::string name;
  std::string type;
  bool writable = false;
};

struct SClass {
  std::string name;
  std::vector<std::string> bases;
  std::vector<SOverload> constructors;
  std::vector<SFunction> classFunctions;  // called on the class: `Class.Name(...)`
  std::vector<SFunction> methods;         // its own and those it overrides, by name
  std::vector<std::string> inherited;  // names of methods it takes over from a base unchanged
  std::vector<SProperty> properties;
  std::vector<SFunction> operators;  // "__add", "__eq", ...
};

struct SValue {
  std::string name;
  std::string type;   // "number", "string", "boolean", "table", "userdata", or a class name
  std::string shown;  // a number's, string's or boolean's value as Lua code
};

struct SInterface {
  std::vector<SClass> classes;       // by name
  std::vector<SFunction> functions;  // global functions, by name
  std::vector<SValue> values;        // other globals the registrations made, by name
};

// The interface registered in L: the globals that a plain state with Lua's
// libraries and luabind does not have. Classes bound under a global name that a
// function took later are still listed, from luabind's class registry.
SInterface ReadInterface(lua_State* L);

// One overload in luabind's own form (for comparisons and messages).
std::string RawSignature(const std::string& name, const SOverload& o);

// The whole interface, one line per item in luabind's own forms, sorted: two
// programs registered the same interface when their listings are equal.
std::string RawListing(const SInterface& api);

}  // namespace scriptapi
