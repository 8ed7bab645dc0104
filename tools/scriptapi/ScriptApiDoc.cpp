/*
 * Builds the Markdown reference of a script interface and checks that every registered item has a
 * description. FillGeneratedParts renders four parts (classes, functions, values, runner) as
 * tables whose rows come from overloads: Cells turns C++ argument types into script types, drops
 * implicit arguments and moves output arguments into the result cell. A single CDescriptions
 * shared by all parts finds description entries by owner, name and visible argument count, and
 * marks each one it finds as used. CheckDescriptions runs the same lookups over the interface to
 * list items without a description and entries that matched nothing. Difference keeps what one
 * interface adds over another.
 */
#include "tools/scriptapi/ScriptApiDoc.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace scriptapi {

namespace {

using script::SDocEntry;
using script::SScriptType;

// Converts each byte through unsigned char so bytes above 127 never reach tolower as negative
// values; the result is the anchor of a class heading.
std::string Lower(std::string a) {
  std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
  return a;
}

// Empty name gives an empty cell; a class becomes a link to its heading only when link is set; a
// nil-able type gets "?". Example: class "Vector", maybeNil, link → "[Vector](#vector)?".
std::string Show(const SScriptType& t, bool link) {
  if (t.name.empty()) return "";
  std::string name = t.name;
  if (link && t.isClass) name = "[" + name + "](#" + Lower(name) + ")";
  return name + (t.maybeNil ? "?" : "");
}

SScriptType ClassType(const std::string& name) {
  SScriptType t;
  t.name = name;
  t.isClass = true;
  return t;
}

// Passed to ReadScriptType, which needs these names to tell class types from other types.
std::set<std::string> ClassNames(const SInterface& api) {
  std::set<std::string> names;
  for (const SClass& c : api.classes) names.insert(c.name);
  return names;
}

// The types a plain function's description gives ("string, number?").
std::vector<std::string> SplitTypes(const std::string& list) {
  // Splits at commas, trims spaces at both ends and drops empty pieces: "string, number?" →
  // {"string", "number?"}, "a,,b" → {"a", "b"}, "" → {}.
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    std::string t = list.substr(from, comma - from);
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) out.push_back(t);
    // After the last piece comma equals size, so from becomes size + 1 and the loop ends.
    from = comma + 1;
  }
  return out;
}

// The descriptions, found by what they describe; each one found is marked used.
class CDescriptions {
 public:
  // Keeps a reference to docs, so the vector must outlive this object; mUsed has one flag per
  // entry, in the same order.
  explicit CDescriptions(const std::vector<SDocEntry>& docs) : mDocs(docs), mUsed(docs.size(), false) {}

  // A method (owner its class), function or constructor (owner empty) with
  // `arity` arguments; -1 any count.
  const SDocEntry* Call(const std::string& owner, const std::string& name, int arity, bool classFunction = false) {
    // A call entry matches only if its classFunction flag, owner and name agree and, unless arity
    // is negative, it names exactly arity arguments.
    return Find([&](const SDocEntry& e) {
      return e.call && e.classFunction == classFunction && e.owner == owner && e.name == name &&
             (arity < 0 || static_cast<int>(e.args.size()) == arity);
    });
  }
  // An entry that is neither a call nor a property and has no owner; used for classes and values,
  // looked up by name.
  const SDocEntry* Line(const std::string& name) {
    return Find([&](const SDocEntry& e) { return !e.call && !e.property && e.owner.empty() && e.name == name; });
  }
  const SDocEntry* Property(const std::string& owner, const std::string& name) {
    return Find([&](const SDocEntry& e) { return e.property && e.owner == owner && e.name == name; });
  }
  // The file of the descriptions of a class (or of any, for a function).
  std::string FileOf(const std::string& owner) const {
    // Returns the file of the first entry owned by owner, or of a plain entry named owner (a
    // class's own line); an empty owner matches any ownerless entry. Returns "" when there is
    // none.
    for (const SDocEntry& e : mDocs)
      if (e.owner == owner || (!e.call && !e.property && e.name == owner)) return e.file;
    return "";
  }
  // Only meaningful after every lookup has been made, since only found entries are marked.
  std::vector<const SDocEntry*> Unused() const {
    std::vector<const SDocEntry*> out;
    for (std::size_t i = 0; i < mDocs.size(); ++i)
      if (!mUsed[i]) out.push_back(&mDocs[i]);
    return out;
  }

 private:
  // Linear scan that returns and marks only the first match, so a second entry for the same item
  // is never returned and stays in Unused.
  template <class P>
  const SDocEntry* Find(P match) {
    for (std::size_t i = 0; i < mDocs.size(); ++i) {
      if (match(mDocs[i])) {
        mUsed[i] = true;
        return &mDocs[i];
      }
    }
    return nullptr;
  }
  const std::vector<SDocEntry>& mDocs;
  std::vector<bool> mUsed;
};

// "x: number, y: number" (names from the description when it has them).
std::string ArgumentList(const std::vector<std::string>& types, const SDocEntry* d) {
  std::string out;
  for (std::size_t i = 0; i < types.size(); ++i) {
    out += i ? ", " : "";
    // Names are taken only for positions the description has: types {"number", "number"} with args
    // {"x"} give "x: number, number".
    if (d && i < d->args.size()) out += d->args[i] + ": ";
    out += types[i];
  }
  return out;
}

// The visible arguments and the results joined by ", "; only args.size() is used as the arity in
// lookups.
struct SCells {
  std::vector<std::string> args;  // shown types
  std::string results;
};

// The result type comes first; output arguments are appended to it, so a bool result plus an
// output number gives "bool, number".
SCells Cells(const SOverload& o, bool skipFirst, const std::set<std::string>& classes, bool link = true) {
  SCells c;
  c.results = Show(script::ReadScriptType(o.result, classes), link);
  // When set, the first argument that is not implicit is dropped, because the implicit check comes
  // before this flag.
  bool skip = skipFirst && script::TakesObject(o, classes);
  for (const std::string& arg : o.args) {
    if (script::IsImplicitArgument(arg)) continue;
    if (skip) {
      skip = false;
      continue;
    }
    const SScriptType a = script::ReadScriptType(arg, classes);
    if (a.output) {
      c.results += (c.results.empty() ? "" : ", ") + Show(a, link);
    } else {
      c.args.push_back(Show(a, link));
    }
  }
  return c;
}

// Meaning gives an empty cell when no description was found.
std::string Code(const std::string& s) { return "`" + s + "`"; }
std::string Meaning(const SDocEntry* d) { return d ? d->meaning : ""; }

// Rows "| name | arguments | result | meaning |" for each overload of each
// function; `owner` is the class of methods, empty for global functions.
std::string FunctionRows(const std::vector<SFunction>& functions, const std::string& owner,
                         const std::set<std::string>& classes, CDescriptions& docs, bool classFunctions = false) {
  // Only methods drop their first argument; class functions and global functions show every
  // argument.
  const bool methods = !owner.empty() && !classFunctions;
  std::string out;
  for (const SFunction& f : functions) {
    // Class functions are shown as "Owner.name".
    const std::string name = classFunctions ? owner + "." + f.name : f.name;
    if (f.plain) {
      const std::vector<std::string> types = SplitTypes(f.arguments);
      // An undescribed plain function looks up with arity -1, so any entry with that name matches,
      // and its cells show "? | ?".
      const SDocEntry* d = docs.Call(owner, f.name, f.described ? static_cast<int>(types.size()) : -1, classFunctions);
      out += "| " + Code(name) + " | " + (f.described ? ArgumentList(types, d) + " | " + f.results : "? | ?") + " | " +
             Meaning(d) + " |\n";
      continue;
    }
    // One row per overload; overloads with the same visible argument count get the same first
    // matching entry.
    for (const SOverload& o : f.overloads) {
      const SCells c = Cells(o, methods, classes);
      const SDocEntry* d = docs.Call(owner, f.name, static_cast<int>(c.args.size()), classFunctions);
      out += "| " + Code(name) + " | " + ArgumentList(c.args, d) + " | " + c.results + " | " + Meaning(d) + " |\n";
    }
  }
  return out;
}

// Maps a metamethod name to how it is written in a script; an unknown name gives nullptr and the
// caller shows the raw name.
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

std::string ClassesPart(const SInterface& api, CDescriptions& docs) {
  const std::set<std::string> classes = ClassNames(api);
  std::string out = "Classes: ";
  for (std::size_t i = 0; i < api.classes.size(); ++i)
    out += (i ? ", " : "") + Show(ClassType(api.classes[i].name), true);
  out += ".\n";
  for (const SClass& c : api.classes) {
    out += "\n### " + c.name + "\n\n";
    // With no bases and some constructors, one newline is enough because the constructor table
    // begins with its own "\n".
    if (const SDocEntry* d = docs.Line(c.name))
      out += d->meaning + (c.bases.empty() && !c.constructors.empty() ? "\n" : "\n\n");
    if (!c.bases.empty()) {
      out += "Based on ";
      for (std::size_t i = 0; i < c.bases.size(); ++i) out += (i ? " and " : "") + Show(ClassType(c.bases[i]), true);
      // With inherited methods the sentence adds that inherited ones are omitted from the tables.
      out += c.inherited.empty() ? ".\n" : ": it has their methods too, except those listed here.\n";
    }
    if (c.constructors.empty()) {
      out += "Scripts get these objects from the engine (no constructor).\n";
    } else {
      out += "\n| constructor | arguments | what it makes |\n|---|---|---|\n";
      for (const SOverload& o : c.constructors) {
        const SCells cells = Cells(o, true, classes);
        // Constructors are looked up with an empty owner and the class name as the name, as if
        // they were functions named after the class.
        const SDocEntry* d = docs.Call("", c.name, static_cast<int>(cells.args.size()));
        out += "| " + Code(c.name + "(...)") + " | " + ArgumentList(cells.args, d) + " | " + Meaning(d) + " |\n";
      }
    }
    if (!c.classFunctions.empty()) {
      out += "\n| function of the class | arguments | result | what it does |\n|---|---|---|---|\n";
      out += FunctionRows(c.classFunctions, c.name, classes, docs, true);
    }
    if (!c.methods.empty()) {
      out += "\n| method | arguments | result | what it does |\n|---|---|---|---|\n";
      out += FunctionRows(c.methods, c.name, classes, docs);
    }
    if (!c.properties.empty()) {
      out += "\n| property | type | access | what it holds |\n|---|---|---|---|\n";
      for (const SProperty& p : c.properties)
        out += "| " + Code(p.name) + " | " + Show(script::ReadScriptType(p.type, classes), true) + " | " +
               (p.writable ? "read, write" : "read") + " | " + Meaning(docs.Property(c.name, p.name)) + " |\n";
    }
    if (!c.operators.empty()) {
      out += "\n| operator | operand | result | what it gives |\n|---|---|---|---|\n";
      for (const SFunction& f : c.operators) {
        const char* name = OperatorName(f.name);
        for (const SOverload& o : f.overloads) {
          const SCells cells = Cells(o, true, classes);
          // Operators are looked up as calls of the class, under the metamethod name, not the
          // shown form.
          const SDocEntry* d = docs.Call(c.name, f.name, static_cast<int>(cells.args.size()));
          out += "| " + Code(name ? name : f.name) + " | " + ArgumentList(cells.args, d) + " | " + cells.results +
                 " | " + Meaning(d) + " |\n";
        }
      }
    }
  }
  return out;
}

// `classes`: the names to show as classes (the runner's functions take the engine's).
std::string FunctionsPart(const SInterface& api, const std::set<std::string>& classes, CDescriptions& docs) {
  // Returns "None." when there are no functions, so the generated part is never empty.
  if (api.functions.empty()) return "None.\n";
  return "| function | arguments | result | what it does |\n|---|---|---|---|\n" +
         FunctionRows(api.functions, "", classes, docs);
}

std::string ValuesPart(const SInterface& api, CDescriptions& docs) {
  if (api.values.empty()) return "None.\n";
  std::string out = "| name | type | value | what it is |\n|---|---|---|---|\n";
  for (const SValue& v : api.values)
    out += "| " + Code(v.name) + " | " + v.type + " | " + v.shown + " | " + Meaning(docs.Line(v.name)) + " |\n";
  return out;
}

std::string RunnerPart(const SInterface& runner, const SInterface& engine, CDescriptions& docs) {
  // The runner's functions may take engine classes, so the class set joins both interfaces.
  std::set<std::string> classes = ClassNames(engine);
  for (const SClass& c : runner.classes) classes.insert(c.name);
  std::string out = FunctionsPart(runner, classes, docs);
  // The classes and values tables are added only when the runner has classes or values.
  if (!runner.classes.empty() || !runner.values.empty())
    out += "\n" + ClassesPart(runner, docs) + ValuesPart(runner, docs);
  return out;
}

bool SameOverloads(const SFunction& a, const SFunction& b) {
  // Equal only when the plain flags match, the overload counts match, and each overload's raw
  // signature matches the one at the same position, so reordering counts as a change.
  if (a.plain != b.plain || a.overloads.size() != b.overloads.size()) return false;
  for (std::size_t i = 0; i < a.overloads.size(); ++i)
    if (RawSignature(a.name, a.overloads[i]) != RawSignature(b.name, b.overloads[i])) return false;
  return true;
}

// Counted(1, "argument") → "1 argument"; Counted(2, "argument") → "2 arguments".
std::string Counted(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// The item a description would be written as, for a message.
std::string Item(const std::string& owner, const std::string& name, std::size_t arity, const char* separator) {
  std::string args;
  // Placeholder names: arity 2 with owner "V" and separator ":" gives "V:f(a1, a2)".
  for (std::size_t i = 0; i < arity; ++i) args += i ? ", a" + std::to_string(i + 1) : "a1";
  return (owner.empty() ? "" : owner + separator) + name + "(" + args + ")";
}

}  // namespace

SInterface Difference(const SInterface& all, const SInterface& base) {
  SInterface out;
  for (const SFunction& f : all.functions) {
    auto it = std::find_if(base.functions.begin(), base.functions.end(),
                           [&f](const SFunction& b) { return b.name == f.name; });
    // A function is kept if base has none of that name, or the first base function with that name
    // has different overloads.
    if (it == base.functions.end() || !SameOverloads(f, *it)) out.functions.push_back(f);
  }
  // Classes and values are compared by name only, so a class that changed but keeps its name is
  // left out.
  for (const SClass& c : all.classes)
    if (std::none_of(base.classes.begin(), base.classes.end(), [&c](const SClass& b) { return b.name == c.name; }))
      out.classes.push_back(c);
  for (const SValue& v : all.values)
    if (std::none_of(base.values.begin(), base.values.end(), [&v](const SValue& b) { return b.name == v.name; }))
      out.values.push_back(v);
  return out;
}

std::string ScriptType(const std::string& cppType, const SInterface& api) {
  return Show(script::ReadScriptType(cppType, ClassNames(api)), false);
}

std::string FillGeneratedParts(const std::string& text, const SInterface& engine, const SInterface& runner,
                               const std::vector<script::SDocEntry>& docs, std::string& error) {
  CDescriptions described(docs);
  // Every part is built before any replacement; the map then visits the keys in alphabetical
  // order.
  const std::map<std::string, std::string> parts = {{"classes", ClassesPart(engine, described)},
                                                    {"functions", FunctionsPart(engine, ClassNames(engine), described)},
                                                    {"values", ValuesPart(engine, described)},
                                                    {"runner", RunnerPart(runner, engine, described)}};
  std::string out = text;
  for (const auto& part : parts) {
    const std::string begin = "<!-- BEGIN GENERATED " + part.first + " -->\n";
    const std::string end = "<!-- END GENERATED " + part.first + " -->";
    const std::size_t b = out.find(begin);
    // The end marker is looked for only after the begin marker.
    const std::size_t e = b == std::string::npos ? b : out.find(end, b);
    if (b == std::string::npos || e == std::string::npos) {
      error = "no generated part \"" + part.first + "\" (the lines " + begin.substr(0, begin.size() - 1) + " and " +
              end + ")";
      // A missing marker sets error and returns the untouched input, dropping any parts already
      // replaced.
      return text;
    }
    // Replaces everything between the begin line and the end marker, keeping both markers, so
    // running it again replaces the previous output.
    out.replace(b + begin.size(), e - b - begin.size(), part.second);
  }
  return out;
}

std::vector<std::string> CheckDescriptions(const SInterface& api, const std::vector<script::SDocEntry>& docs,
                                           bool requireEvery) {
  // Uses a fresh CDescriptions, so entries used while rendering do not count here.
  CDescriptions described(docs);
  const std::set<std::string> classes = ClassNames(api);
  std::vector<std::string> missing;
  auto lacks = [&](const std::string& owner, const std::string& what, const std::string& item) {
    const std::string file = described.FileOf(owner);
    missing.push_back(what + " has no description: add {\"" + item + "\", \"what it does\"}" +
                      (file.empty() ? " beside its registration" : " to the table in " + file));
  };
  auto call = [&](const std::string& owner, const std::string& name, const SOverload& o, bool skipFirst,
                  const char* separator, const std::string& what) {
    // The arity is counted as in rendering; link only changes the shown text, not the count.
    const std::size_t arity = Cells(o, skipFirst, classes, false).args.size();
    // A "." separator marks a class function, so only entries flagged as class functions match it.
    if (!described.Call(owner, name, static_cast<int>(arity), std::string(separator) == "."))
      lacks(owner, what + " (" + Counted(arity, "argument") + ")", Item(owner, name, arity, separator));
  };
  for (const SClass& c : api.classes) {
    if (!described.Line(c.name)) lacks(c.name, "the class " + c.name, c.name);
    // Constructors are checked with an empty owner, matching how ClassesPart looks them up.
    for (const SOverload& o : c.constructors) call("", c.name, o, true, "", "the constructor " + c.name + "(...)");
    for (const SFunction& f : c.classFunctions)
      for (const SOverload& o : f.overloads)
        call(c.name, f.name, o, false, ".", "the function of the class " + c.name + "." + f.name);
    for (const SFunction& m : c.methods) {
      if (m.plain) {
        // Plain methods use the arity of their described argument list, or -1 when undescribed.
        if (!described.Call(c.name, m.name, m.described ? static_cast<int>(SplitTypes(m.arguments).size()) : -1))
          lacks(c.name, "the method " + c.name + ":" + m.name, c.name + ":" + m.name + "(...)");
        continue;
      }
      for (const SOverload& o : m.overloads) call(c.name, m.name, o, true, ":", "the method " + c.name + ":" + m.name);
    }
    for (const SFunction& op : c.operators)
      for (const SOverload& o : op.overloads)
        call(c.name, op.name, o, true, ":", "the operator " + c.name + ":" + op.name);
    for (const SProperty& p : c.properties)
      if (!described.Property(c.name, p.name))
        lacks(c.name, "the property " + c.name + "." + p.name, c.name + "." + p.name);
  }
  for (const SFunction& f : api.functions) {
    if (f.plain) {
      if (!described.Call("", f.name, f.described ? static_cast<int>(SplitTypes(f.arguments).size()) : -1))
        lacks("", "the function " + f.name, f.name + "(...)");
      continue;
    }
    for (const SOverload& o : f.overloads) call("", f.name, o, false, "", "the function " + f.name);
  }
  for (const SValue& v : api.values)
    if (!described.Line(v.name)) lacks("", "the value " + v.name, v.name);

  std::vector<std::string> problems;
  // Missing descriptions are reported only when requireEvery is set; entries that describe nothing
  // are always reported, after them.
  if (requireEvery) problems = missing;
  for (const SDocEntry* e : described.Unused())
    problems.push_back(e->file + ": \"" + e->item +
                       "\" describes nothing registered (a name that is gone or misspelled, or a count of arguments "
                       "that no form of it takes)");
  return problems;
}

}  // namespace scriptapi
