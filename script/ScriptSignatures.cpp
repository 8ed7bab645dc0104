/*
 * Turns luabind's overload text into the types a script sees. ParseSignature cuts "result
 * name(args)" into a result string and a list of C++ argument strings. ReadScriptType maps each
 * such string, after stripping one trailing "&" or "*" and then " const", to a plain script name,
 * a bound class or a parenthesised C++ name. TakesObject and ScriptArguments both walk a parsed
 * argument list through ReadScriptType, skipping the Lua state luabind passes itself, to decide
 * which arguments a script supplies.
 */
#include "script/ScriptSignatures.h"

namespace script {

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void StripTail(std::string& s, const std::string& tail) {
  if (EndsWith(s, tail)) s.erase(s.size() - tail.size());
}

bool IsNumber(const std::string& t) {
  static const std::set<std::string> numbers = {"char",
                                                "unsigned char",
                                                "short",
                                                "unsigned short",
                                                "int",
                                                "unsigned int",
                                                "long",
                                                "unsigned long",
                                                "long long",
                                                "unsigned long long",
                                                "custom [float]",
                                                "custom [double]",
                                                "custom [long double]",
                                                "custom [signed char]",
                                                "custom [unsigned char]",
                                                "custom [char]"};
  return numbers.count(t) != 0;
}

}  // namespace

SSignature ParseSignature(const std::string& text, const std::string& name) {
  SSignature o;
  const std::string marker = " " + name + "(";
  const std::size_t at = text.find(marker);
  // Text without " name(" or without a closing ")" is kept whole as the result, with no arguments.
  if (at == std::string::npos || text.empty() || text.back() != ')') {
    o.result = text;
    return o;
  }
  o.result = text.substr(0, at);
  // For "float SetX(CEntity&,float)" and name "SetX", the result is "float" and the argument text
  // is "CEntity&,float".
  const std::string args = text.substr(at + marker.size(), text.size() - at - marker.size() - 1);
  // Depth counts open brackets, so "std::map<int,int>" stays one argument; only a comma at depth
  // zero separates arguments.
  int depth = 0;
  std::string current;
  for (char c : args) {
    if (c == '<' || c == '[' || c == '(') ++depth;
    if (c == '>' || c == ']' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      o.args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // An empty list "()" pushes nothing, so a function without arguments gets none.
  if (!current.empty()) o.args.push_back(current);
  return o;
}

SScriptType ReadScriptType(const std::string& cpp, const std::set<std::string>& classes) {
  SScriptType t;
  std::string s = cpp;
  bool reference = false, pointer = false;
  // Only one trailing "&" or "*" is removed, before " const": "Vector const&" reads as a constant
  // reference to "Vector".
  if (EndsWith(s, "&")) {
    reference = true;
    s.pop_back();
  } else if (EndsWith(s, "*")) {
    pointer = true;
    s.pop_back();
  }
  const bool constant = EndsWith(s, " const");
  StripTail(s, " const");
  if (s == "void") return t;
  std::string plain;
  if (s == "bool") {
    plain = "boolean";
  } else if (IsNumber(s)) {
    // A pointer to a number gets no plain name here and ends as a parenthesised type that may be
    // nil.
    plain = pointer ? "" : "number";
  } else if (s == "std::string" || (pointer && (s == "char" || s == "custom [char]"))) {
    plain = "string";
  } else if (s == "luabind::object" || s == "luabind::adl::object" || s == "luabind::argument" ||
             s == "luabind::adl::argument") {
    plain = "any";
  } else if (s == "table" || s == "iterator") {
    plain = s;
  }
  if (!plain.empty()) {
    t.name = plain;
    // Only a non-const reference counts as written back: "float&" is output, "std::string const&"
    // is not.
    t.output = reference && !constant;
    return t;
  }
  // The inner name lies between "custom [" (8 characters) and the final "]": "custom [b2Body]"
  // gives "(b2Body)", never marked as possibly nil.
  if (s.compare(0, 8, "custom [") == 0 && EndsWith(s, "]")) {
    // A C++ type the scripts do not know by name (no class is bound for it).
    s = s.substr(8, s.size() - 9);
    if (s.compare(0, 12, "std::vector<") == 0 || s.compare(0, 10, "std::list<") == 0) {
      t.name = "iterator";
      return t;
    }
    t.name = "(" + s + ")";
    return t;
  }
  // A pointer may be nil: "CEntity*" shows as "CEntity?".
  t.isClass = classes.count(s) != 0;
  t.name = t.isClass ? s : "(" + s + ")";
  t.maybeNil = pointer;
  return t;
}

std::string ShowScriptType(const SScriptType& t) { return t.name.empty() ? "" : t.name + (t.maybeNil ? "?" : ""); }

bool IsImplicitArgument(const std::string& cpp) { return cpp == "lua_State*"; }

bool TakesObject(const SSignature& s, const std::set<std::string>& classes) {
  // Only the first argument the script passes is checked; with none at all there is no object.
  for (const std::string& arg : s.args) {
    if (IsImplicitArgument(arg)) continue;
    return ReadScriptType(arg, classes).isClass || arg == "luabind::argument const&" ||
           arg == "luabind::adl::argument const&";
  }
  return false;
}

std::vector<SScriptType> ScriptArguments(const SSignature& s, bool skipFirst, const std::set<std::string>& classes) {
  std::vector<SScriptType> out;
  // The first argument is dropped only when TakesObject finds an object, so a class-table function
  // keeps it even with skipFirst.
  bool skip = skipFirst && TakesObject(s, classes);
  for (const std::string& arg : s.args) {
    if (IsImplicitArgument(arg)) continue;
    if (skip) {
      skip = false;
      continue;
    }
    SScriptType a = ReadScriptType(arg, classes);
    // Output references come back as results, so they are left out of the arguments a script
    // passes.
    if (!a.output) out.push_back(a);
  }
  return out;
}

}  // namespace script
