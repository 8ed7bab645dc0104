// The script reference's reader and writer (tools/scriptapi): probe classes and
// functions registered on a state of their own are read back with their bases,
// overloads, types and properties, and written as the reference's lists.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include <algorithm>
#include <string>

#include "script/CheckedPointer.h"
#include "script/ScriptDocs.h"
#include "script/ScriptRegistry.h"
#include "tools/scriptapi/ScriptApiDoc.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace {

// Base class registered with Count and Rename. ProbeThing binds Count again, so Count counts as
// ProbeThing's own method, while Rename is reached only through the base and is read as inherited.
struct ProbeBase : Orrery::CLiveObject {
  virtual ~ProbeBase() = default;
  int Count() const { return 1; }
  void Rename(const std::string&) {}
};

// Its two Scale overloads become one method with two overloads. The weight field is bound
// read-write and id read-only, and Parent returns a base pointer, so the page shows its result as
// an optional link to ProbeBase.
struct ProbeThing : ProbeBase {
  explicit ProbeThing(float) {}
  float Scale(float f) const { return f; }
  float Scale(float f, float g) const { return f * g; }
  ProbeBase* Parent() { return nullptr; }
  float weight = 0.0f;
  int id = 0;
};

// Bound as ProbeThing's Count with the object as its first argument. The runner test also binds it
// as the free function ProbeExtra, whose argument is then listed as a ProbeThing.
int ProbeCount(const ProbeThing&) { return 2; }
// Both references are bound with pure_out_value, so a script calls GetSize() with no arguments and
// gets two numbers back. The page writes this as an empty argument cell and "number, number".
void ProbeSize(const ProbeThing&, float& w, float& h) {
  w = 1.0f;
  h = 2.0f;
}
// Its pointer argument is written with a trailing "?", because nil may be passed for it.
bool ProbeFind(const std::string&, ProbeThing*) { return false; }
int ProbeMake(int n) { return n; }
// A raw C function: luabind does not see its types, so the reader takes them only from the strings
// given to RegisterCFunctions.
int ProbeRaw(lua_State*) { return 0; }

// Every state that must read the same interface runs this, both the fixture's state and the runner
// test's second state. Difference depends on both states holding identical registrations.
void RegisterProbes(lua_State* L) {
  using namespace luabind;
  module(L)[class_<ProbeBase>("ProbeBase").def("Count", &ProbeBase::Count).def("Rename", &ProbeBase::Rename),
            class_<ProbeThing, ProbeBase>("ProbeThing")
                .scope[def("Make", &ProbeMake)]
                .def(constructor<float>())
                .def("Scale", static_cast<float (ProbeThing::*)(float) const>(&ProbeThing::Scale))
                .def("Scale", static_cast<float (ProbeThing::*)(float, float) const>(&ProbeThing::Scale))
                .def("Count", &ProbeCount)
                .def("GetSize", &ProbeSize, pure_out_value(_2) + pure_out_value(_3))
                .def("Parent", &ProbeThing::Parent)
                .def_readwrite("weight", &ProbeThing::weight)
                .def_readonly("id", &ProbeThing::id),
            def("ProbeFind", &ProbeFind)];
  // The type strings become the row "name: string, count: number?" and the result "boolean". The
  // argument names come from the description "ProbeRaw(name, count)", not from this call.
  RegisterCFunctions(L, {{"ProbeRaw", &ProbeRaw, "string, number?", "boolean"}});
  // Plain globals are read as values. A string is shown quoted ("tag") and a number as written
  // (2.5); the test expects PROBE_SCALE before PROBE_TAG.
  lua_pushstring(L, "tag");
  lua_setglobal(L, "PROBE_TAG");
  lua_pushnumber(L, 2.5);
  lua_setglobal(L, "PROBE_SCALE");
}

// What the probes mean, as a binding file keeps it beside its registration.
const script::SDoc kProbeDocs[] = {
    {"ProbeBase", "A probe's base."},
    {"ProbeBase:Count()", "One."},
    {"ProbeBase:Rename(name)", "Renames nothing."},
    {"ProbeThing", "A probe."},
    {"ProbeThing(size)", "A probe of a size."},
    {"ProbeThing.Make(count)", "A function of the class."},
    {"ProbeThing:Scale(factor)", "The factor."},
    {"ProbeThing:Scale(factor, other)", "The product."},
    {"ProbeThing:Count()", "Two."},
    {"ProbeThing:GetSize()", "Its width and height."},
    {"ProbeThing:Parent()", "Always nil."},
    {"ProbeThing.weight", "Its weight in grams."},
    {"ProbeThing.id", "Its number."},
    {"ProbeFind(name, thing)", "Finds nothing: false."},
    {"ProbeRaw(name, count)", "A raw function."},
    {"PROBE_TAG", "The probes' tag."},
    {"PROBE_SCALE", "The probes' scale."},
};

// The file name "probes.cpp" passed here is the one the description check names in its advice, for
// example "to the table in probes.cpp". The errors argument is optional.
std::vector<script::SDocEntry> ProbeDocs(std::vector<std::string>* errors = nullptr) {
  return script::ReadDescriptions(kProbeDocs, sizeof kProbeDocs / sizeof kProbeDocs[0], "probes.cpp", errors);
}

// Each test gets a fresh state. luabind::open must run before RegisterProbes binds classes, and
// the interface is read once here, after all registration.
class ScriptApiReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    luabind::open(L);
    RegisterProbes(L);
    // Read after registration. Lua's libraries and luabind's own globals must not appear in the
    // result, as ReadsOnlyWhatWasRegistered checks.
    api = scriptapi::ReadInterface(L);
  }
  void TearDown() override { lua_close(L); }

  // A linear search by name that returns nullptr when the class is absent, so callers ASSERT_NE
  // before dereferencing the result.
  const scriptapi::SClass* Class(const std::string& name) const {
    for (const scriptapi::SClass& c : api.classes)
      if (c.name == name) return &c;
    return nullptr;
  }

  // The reference's lists written from the probes into a page of hand text.
  std::string Page(const scriptapi::SInterface& runner = {}) const {
    std::string error;
    // The runner argument defaults to an empty interface, which leaves the runner part with no
    // entries. Any error text fails the calling test.
    const std::string page = scriptapi::FillGeneratedParts(kPage, api, runner, ProbeDocs(), error);
    EXPECT_EQ("", error);
    return page;
  }

  // Four generated parts in the order classes, functions, values, runner, with hand text before,
  // between and after them. "old" inside the classes part must be replaced, and must not survive
  // the fill.
  static constexpr const char* kPage =
      "hand text\n<!-- BEGIN GENERATED classes -->\nold\n<!-- END GENERATED classes -->\n"
      "between\n<!-- BEGIN GENERATED functions -->\n<!-- END GENERATED functions -->\n"
      "<!-- BEGIN GENERATED values -->\n<!-- END GENERATED values -->\n"
      "<!-- BEGIN GENERATED runner -->\n<!-- END GENERATED runner -->\nend\n";

  lua_State* L = nullptr;
  scriptapi::SInterface api;
};

TEST_F(ScriptApiReaderTest, ReadsOnlyWhatWasRegistered) {
  // Two classes, base first and then derived; nothing from Lua's libraries or luabind is counted.
  ASSERT_EQ(2u, api.classes.size());
  EXPECT_EQ("ProbeBase", api.classes[0].name);
  EXPECT_EQ("ProbeThing", api.classes[1].name);
  std::vector<std::string> functions, values;
  for (const auto& f : api.functions) functions.push_back(f.name);
  for (const auto& v : api.values) values.push_back(v.name + " " + v.type + " " + v.shown);
  // Lua's own libraries and luabind's globals are not the engine's.
  EXPECT_EQ((std::vector<std::string>{"ProbeFind", "ProbeRaw"}), functions);
  // Each value is written as "name type shown", so the string keeps its quotes.
  EXPECT_EQ((std::vector<std::string>{"PROBE_SCALE number 2.5", "PROBE_TAG string \"tag\""}), values);
}

TEST_F(ScriptApiReaderTest, ReadsBasesOverloadsAndWhatIsTakenOverUnchanged) {
  const scriptapi::SClass* thing = Class("ProbeThing");
  ASSERT_NE(nullptr, thing);
  EXPECT_EQ(std::vector<std::string>{"ProbeBase"}, thing->bases);
  ASSERT_EQ(1u, thing->constructors.size());
  std::vector<std::string> methods;
  // Each method is written as name/overload count, so Scale's two bound forms give "Scale/2".
  for (const auto& m : thing->methods) methods.push_back(m.name + "/" + std::to_string(m.overloads.size()));
  // "Count" is bound anew, so it is the class's own; "Rename" comes from the base as it is.
  EXPECT_EQ((std::vector<std::string>{"Count/1", "GetSize/1", "Parent/1", "Scale/2"}), methods);
  EXPECT_EQ(std::vector<std::string>{"Rename"}, thing->inherited);
  // A function of the class (`.scope`) is listed apart from the methods.
  ASSERT_EQ(1u, thing->classFunctions.size());
  EXPECT_EQ("Make", thing->classFunctions[0].name);
  // Expected in the order id, then weight, with only weight writable.
  ASSERT_EQ(2u, thing->properties.size());
  EXPECT_EQ("id", thing->properties[0].name);
  EXPECT_FALSE(thing->properties[0].writable);
  EXPECT_EQ("weight", thing->properties[1].name);
  EXPECT_TRUE(thing->properties[1].writable);
}

TEST_F(ScriptApiReaderTest, WritesTheListsInAScriptsTerms) {
  const std::string page = Page();
  // One row per overload; a method's object is left out; values a binding
  // hands back through reference arguments are results; pointers may be nil.
  const char* rows[] = {
      ("### ProbeThing\n\nA probe.\n\nBased on [ProbeBase](#probebase): it has their methods too, except those listed "
       "here.\n"),
      "| `ProbeThing(...)` | size: number | A probe of a size. |\n",
      "| `Scale` | factor: number | number | The factor. |\n",
      "| `ProbeThing.Make` | count: number | number | A function of the class. |\n",
      "| `Scale` | factor: number, other: number | number | The product. |\n",
      "| `GetSize` |  | number, number | Its width and height. |\n",
      "| `Parent` |  | [ProbeBase](#probebase)? | Always nil. |\n",
      "| `Rename` | name: string |  | Renames nothing. |\n",
      "| `weight` | number | read, write | Its weight in grams. |\n",
      "| `id` | number | read | Its number. |\n",
      "| `ProbeFind` | name: string, thing: [ProbeThing](#probething)? | boolean | Finds nothing: false. |\n",
      "| `ProbeRaw` | name: string, count: number? | boolean | A raw function. |\n",
      "| `PROBE_TAG` | string | \"tag\" | The probes' tag. |\n",
  };
  // Each row may stand anywhere in the page; only its presence is checked.
  for (const char* row : rows) EXPECT_NE(std::string::npos, page.find(row)) << row << "\nin\n" << page;
  // "Rename" is listed under the base only.
  EXPECT_EQ(page.find("| `Rename`"), page.rfind("| `Rename`"));
  // The hand text stays; what stood in a generated part goes.
  EXPECT_EQ(0u, page.find("hand text\n"));
  EXPECT_NE(std::string::npos, page.find("\nbetween\n"));
  EXPECT_EQ(std::string::npos, page.find("\nold\n"));
  // "end\n" is four characters, so this holds only if the trailing hand text still ends the page.
  EXPECT_EQ(page.size() - 4, page.rfind("end\n"));
  // Written again from the same registrations, the page does not change.
  std::string error;
  // Filling the already-filled page again must reproduce it byte for byte.
  EXPECT_EQ(page, scriptapi::FillGeneratedParts(page, api, {}, ProbeDocs(), error));
}

TEST_F(ScriptApiReaderTest, AMissingOrUnclosedPartIsAnErrorAndChangesNothing) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no runner part",
       "<!-- BEGIN GENERATED classes -->\n<!-- END GENERATED classes -->\n"
       "<!-- BEGIN GENERATED functions -->\n<!-- END GENERATED functions -->\n"
       "<!-- BEGIN GENERATED values -->\n<!-- END GENERATED values -->\n"},
      {"a part not closed",
       std::string(kPage).replace(std::string(kPage).find("<!-- END GENERATED values -->"), 29, "")},
      {"an empty page", ""},
  };
  // For each broken page, the text must come back unchanged and the error must be non-empty. An
  // empty page counts as broken too.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(c.text, scriptapi::FillGeneratedParts(c.text, api, {}, ProbeDocs(), error)) << c.what;
    EXPECT_NE("", error) << c.what;
  }
}

TEST_F(ScriptApiReaderTest, TheRunnersPartHoldsWhatItAddsOnly) {
  lua_State* more = luaL_newstate();
  luaL_openlibs(more);
  luabind::open(more);
  RegisterProbes(more);
  luabind::module(more)[luabind::def("ProbeExtra", &ProbeCount)];
  // Difference keeps what the second state adds over the fixture's interface: here only
  // ProbeExtra, with no classes or values.
  const scriptapi::SInterface added = scriptapi::Difference(scriptapi::ReadInterface(more), api);
  lua_close(more);
  ASSERT_EQ(1u, added.functions.size());
  EXPECT_EQ("ProbeExtra", added.functions[0].name);
  EXPECT_TRUE(added.classes.empty());
  EXPECT_TRUE(added.values.empty());
  const std::string page = Page(added);
  const std::size_t runner = page.find("<!-- BEGIN GENERATED runner -->");
  // The search starts at the runner part's marker, so the row must be written there. Its argument
  // is a ProbeThing link because ProbeCount takes a ProbeThing.
  EXPECT_NE(std::string::npos, page.find("| `ProbeExtra` | [ProbeThing](#probething) |", runner));
}

TEST_F(ScriptApiReaderTest, EveryItemIsDescribedAndEveryDescriptionNamesAnItem) {
  std::vector<std::string> errors;
  const std::vector<script::SDocEntry> complete = ProbeDocs(&errors);
  EXPECT_TRUE(errors.empty());
  // With true, every registered item must have a description.
  EXPECT_TRUE(scriptapi::CheckDescriptions(api, complete, true).empty());

  // One item left out of the table at a time: the check names it, and how to describe it.
  const struct {
    const char* item;
    const char* problem;
  } dropped[] = {
      {"ProbeThing", "the class ProbeThing has no description: add {\"ProbeThing\""},
      {"ProbeThing(size)", "the constructor ProbeThing(...) (1 argument) has no description: add {\"ProbeThing(a1)\""},
      {"ProbeThing.Make(count)",
       "the function of the class ProbeThing.Make (1 argument) has no description: add {\"ProbeThing.Make(a1)\""},
      {"ProbeThing:Scale(factor, other)",
       "the method ProbeThing:Scale (2 arguments) has no description: add {\"ProbeThing:Scale(a1, a2)\", \"what it "
       "does\"} to the table in probes.cpp"},
      {"ProbeThing.weight", "the property ProbeThing.weight has no description"},
      {"ProbeFind(name, thing)", "the function ProbeFind (2 arguments) has no description"},
      {"ProbeRaw(name, count)", "the function ProbeRaw has no description"},
      {"PROBE_SCALE", "the value PROBE_SCALE has no description"},
  };
  for (const auto& d : dropped) {
    std::vector<script::SDocEntry> docs;
    for (const script::SDocEntry& e : complete)
      if (e.item != d.item) docs.push_back(e);
    // Dropping one entry yields exactly one problem. The suggested entry uses placeholder names
    // a1, a2 for the arguments.
    const std::vector<std::string> problems = scriptapi::CheckDescriptions(api, docs, true);
    ASSERT_EQ(1u, problems.size()) << d.item;
    // A position of 0 means the problem text begins with the expected words, so longer advice
    // after them is allowed.
    EXPECT_EQ(0u, problems[0].find(d.problem)) << problems[0];
    // Allowed while the descriptions are being written.
    EXPECT_TRUE(scriptapi::CheckDescriptions(api, docs, false).empty()) << d.item;
  }

  // A description of nothing registered always fails: a misspelled name, a
  // removed property, an argument count no form takes.
  const script::SDoc stale[] = {{"ProbeThing:Scal(factor)", "Misspelled."},
                                {"ProbeThing.height", "No such property."},
                                {"ProbeFind(name)", "No form takes one argument."},
                                {"ProbeGone", "No such class or value."}};
  // The complete entries are passed as the last argument. The check must then report exactly the
  // four stale items, each prefixed by "stale.cpp".
  const std::vector<script::SDocEntry> withStale = script::ReadDescriptions(stale, 4, "stale.cpp", &errors, complete);
  EXPECT_TRUE(errors.empty());
  const std::vector<std::string> problems = scriptapi::CheckDescriptions(api, withStale, false);
  ASSERT_EQ(4u, problems.size());
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ("stale.cpp: \"" + std::string(stale[i].item) +
                  "\" describes nothing registered (a name that is gone or misspelled, or a count of arguments "
                  "that no form of it takes)",
              problems[i]);
}

TEST(ScriptDocs, ItemsThatCannotBeReadAreErrors) {
  const script::SDoc bad[] = {
      {"Thing:Do(a, b", "Not closed."},
      {"Thing:Do(a, 2)", "A number as a name."},
      {"Thing:Do", "A method without its list."},
      {"Thing.", "A property without a name."},
      {"Thing:Ok()", ""},
      {"Thing:Two()", "Two\nlines."},
      {"Thing:Bar()", "A | in a table."},
      {"Thing:Ok(a)", "First."},
      {"Thing:Ok(b)", "Twice for one count of arguments."},
  };
  std::vector<std::string> errors;
  const std::vector<script::SDocEntry> read = script::ReadDescriptions(bad, 9, "bad.cpp", &errors);
  // Of nine entries, only "Thing:Ok(a)" is read. "Thing:Ok()" takes no arguments, so its count
  // differs from "Thing:Ok(a)"; it is rejected for its empty description.
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ("Thing:Ok(a)", read[0].item);
  // Eight errors, one for each rejected entry, in table order. The last is "Thing:Ok(b)", which
  // repeats the one-argument count that "Thing:Ok(a)" already described, so the first entry is
  // kept and the second reported.
  ASSERT_EQ(8u, errors.size());
  EXPECT_EQ("bad.cpp: \"Thing:Do(a, b\": the argument list is not closed", errors[0]);
  EXPECT_EQ("bad.cpp: \"Thing:Ok(b)\": described twice", errors[7]);
}

}  // namespace
