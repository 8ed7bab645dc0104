#include "tools/scriptapi/ScriptApiDoc.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace scriptapi {

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void StripTail(std::string& s, const std::string& tail) {
  if (EndsWith(s, tail)) s.erase(s.size() - tail.size());
}

struct SType {
  std::string name;       // the script's name of the type; empty for no value
  bool maybeNil = false;  // a pointer: nil is allowed / may come back
  bool output = false;    // a reference to a plain value: the binding writes it, the script gets it as a result
};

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

SType ReadType(const std::string& cpp, const std::set<std::string>& classes) {
  SType t;
  std::string s = cpp;
  bool reference = false, pointer = false;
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
    plain = pointer ? "" : "number";
  } else if (s == "std::string" || (pointer && (s == "char" || s == "custom [char]"))) {
    plain = "string";
  } else if (s == "luabind::object" || s == "luabind::adl::object" || s == "luabind::argument" ||
             s == "luabind::adl::argument") {
    plain = "any";
  } else if (s == "table") {
    plain = "table";
  }
  if (!plain.empty()) {
    t.name = plain;
    t.output = reference && !constant;
    return t;
  }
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
  t.name = classes.count(s) ? s : "(" + s + ")";
  t.maybeNil = pointer;
  return t;
}

std::string Show(const SType& t, bool link) {
  if (t.name.empty()) return "";
  std::string name = t.name;
  if (link && name.front() != '(' && name != "number" && name != "string" && name != "boolean" && name != "any" &&
      name != "table" && name != "iterator")
    name = "[" + name + "](#" +
           [](std::string a) {
             std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
             return a;
           }(name) +
           ")";
  return name + (t.maybeNil ? "?" : "");
}

std::set<std::string> ClassNames(const SInterface& api) {
  std::set<std::string> names;
  for (const SClass& c : api.classes) names.insert(c.name);
  return names;
}

// One overload as "arguments | result" cells. `skipFirst` leaves a method's object out.
std::string Cells(const SOverload& o, bool skipFirst, const std::set<std::string>& classes) {
  std::string args, results;
  const SType result = ReadType(o.result, classes);
  results = Show(result, true);
  for (std::size_t i = skipFirst ? 1 : 0; i < o.args.size(); ++i) {
    const SType a = ReadType(o.args[i], classes);
    if (a.output) {
      results += (results.empty() ? "" : ", ") + Show(a, true);
    } else {
      args += (args.empty() ? "" : ", ") + Show(a, true);
    }
  }
  return args + " | " + results;
}

std::string Code(const std::string& s) { return "`" + s + "`"; }

// Rows "| name | arguments | result |" for each overload of each function.
std::string FunctionRows(const std::vector<SFunction>& functions, bool methods, const std::set<std::string>& classes) {
  std::string out;
  for (const SFunction& f : functions) {
    if (f.plain) {
      out += "| " + Code(f.name) + " | " + (f.described ? f.arguments + " | " + f.results : "? | ?") + " |\n";
      continue;
    }
    for (const SOverload& o : f.overloads) out += "| " + Code(f.name) + " | " + Cells(o, methods, classes) + " |\n";
  }
  return out;
}

const char* OperatorName(const std::string& op) {
  static const std::map<std::string, const char*> names = {{"__add", "a + b"},
                                                           {"__sub", "a - b"},
                                                           {"__mul", "a * b"},
                                                           {"__div", "a / b"},
                                                           {"__unm", "-a"},
                                                           {"__eq", "a == b"},
                                                           {"__lt", "a < b"},
                                                           {"__le", "a <= b"},
                                                           {"__call", "a(...)"},
                                                           {"__len", "#a"},
                                                           {"__tostring", "tostring(a)"},
                                                           {"__pow", "a ^ b"},
                                                           {"__concat", "a .. b"},
                                                           {"__mod", "a % b"}};
  auto it = names.find(op);
  return it == names.end() ? nullptr : it->second;
}

std::string ClassesPart(const SInterface& api) {
  const std::set<std::string> classes = ClassNames(api);
  std::string out = "Classes: ";
  for (std::size_t i = 0; i < api.classes.size(); ++i) out += (i ? ", " : "") + Show(SType{api.classes[i].name}, true);
  out += ".\n";
  for (const SClass& c : api.classes) {
    out += "\n### " + c.name + "\n\n";
    if (!c.bases.empty()) {
      out += "Based on ";
      for (std::size_t i = 0; i < c.bases.size(); ++i) out += (i ? " and " : "") + Show(SType{c.bases[i]}, true);
      out += c.inherited.empty() ? ".\n" : ": it has their methods too, except those listed here.\n";
    }
    if (c.constructors.empty()) {
      out += "Scripts get these objects from the engine (no constructor).\n";
    } else {
      out += "\n| constructor | arguments |\n|---|---|\n";
      for (const SOverload& o : c.constructors) {
        std::string cells = Cells(o, true, classes);
        cells = cells.substr(0, cells.find(" | "));
        out += "| " + Code(c.name + "(...)") + " | " + cells + " |\n";
      }
    }
    if (!c.methods.empty()) {
      out += "\n| method | arguments | result |\n|---|---|---|\n";
      out += FunctionRows(c.methods, true, classes);
    }
    if (!c.properties.empty()) {
      out += "\n| property | type | access |\n|---|---|---|\n";
      for (const SProperty& p : c.properties)
        out += "| " + Code(p.name) + " | " + Show(ReadType(p.type, classes), true) + " | " +
               (p.writable ? "read, write" : "read") + " |\n";
    }
    if (!c.operators.empty()) {
      out += "\n| operator | operand | result |\n|---|---|---|\n";
      for (const SFunction& f : c.operators) {
        const char* name = OperatorName(f.name);
        for (const SOverload& o : f.overloads) {
          std::string cells = Cells(o, true, classes);
          out += "| " + Code(name ? name : f.name) + " | " + cells + " |\n";
        }
      }
    }
  }
  return out;
}

// `classes`: the names to show as classes (the runner's functions take the engine's).
std::string FunctionsPart(const SInterface& api, const std::set<std::string>& classes) {
  if (api.functions.empty()) return "None.\n";
  return "| function | arguments | result |\n|---|---|---|\n" + FunctionRows(api.functions, false, classes);
}

std::string ValuesPart(const SInterface& api) {
  if (api.values.empty()) return "None.\n";
  std::string out = "| name | type | value |\n|---|---|---|\n";
  for (const SValue& v : api.values) out += "| " + Code(v.name) + " | " + v.type + " | " + v.shown + " |\n";
  return out;
}

std::string RunnerPart(const SInterface& runner, const SInterface& engine) {
  std::set<std::string> classes = ClassNames(engine);
  for (const SClass& c : runner.classes) classes.insert(c.name);
  std::string out = FunctionsPart(runner, classes);
  if (!runner.classes.empty() || !runner.values.empty()) out += "\n" + ClassesPart(runner) + ValuesPart(runner);
  return out;
}

bool SameOverloads(const SFunction& a, const SFunction& b) {
  if (a.plain != b.plain || a.overloads.size() != b.overloads.size()) return false;
  for (std::size_t i = 0; i < a.overloads.size(); ++i)
    if (RawSignature(a.name, a.overloads[i]) != RawSignature(b.name, b.overloads[i])) return false;
  return true;
}

}  // namespace

SInterface Difference(const SInterface& all, const SInterface& base) {
  SInterface out;
  for (const SFunction& f : all.functions) {
    auto it = std::find_if(base.functions.begin(), base.functions.end(),
                           [&f](const SFunction& b) { return b.name == f.name; });
    if (it == base.functions.end() || !SameOverloads(f, *it)) out.functions.push_back(f);
  }
  for (const SClass& c : all.classes)
    if (std::none_of(base.classes.begin(), base.classes.end(), [&c](const SClass& b) { return b.name == c.name; }))
      out.classes.push_back(c);
  for (const SValue& v : all.values)
    if (std::none_of(base.values.begin(), base.values.end(), [&v](const SValue& b) { return b.name == v.name; }))
      out.values.push_back(v);
  return out;
}

std::string ScriptType(const std::string& cppType, const SInterface& api) {
  return Show(ReadType(cppType, ClassNames(api)), false);
}

std::string FillGeneratedParts(const std::string& text, const SInterface& engine, const SInterface& runner,
                               std::string& error) {
  const std::map<std::string, std::string> parts = {{"classes", ClassesPart(engine)},
                                                    {"functions", FunctionsPart(engine, ClassNames(engine))},
                                                    {"values", ValuesPart(engine)},
                                                    {"runner", RunnerPart(runner, engine)}};
  std::string out = text;
  for (const auto& part : parts) {
    const std::string begin = "<!-- BEGIN GENERATED " + part.first + " -->\n";
    const std::string end = "<!-- END GENERATED " + part.first + " -->";
    const std::size_t b = out.find(begin);
    const std::size_t e = b == std::string::npos ? b : out.find(end, b);
    if (b == std::string::npos || e == std::string::npos) {
      error = "no generated part \"" + part.first + "\" (the lines " + begin.substr(0, begin.size() - 1) + " and " +
              end + ")";
      return text;
    }
    out.replace(b + begin.size(), e - b - begin.size(), part.second);
  }
  return out;
}

}  // namespace scriptapi
