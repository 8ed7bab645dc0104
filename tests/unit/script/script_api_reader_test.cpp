// The script reference's reader and writer (tools/scriptapi): probe classes and
// functions registered on a state of their own are read back with their bases,
// overloads, types and properties, and written as the reference's lists.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include <algorithm>
#include <string>

#include "script/ScriptRegistry.h"
#include "tools/scriptapi/ScriptApiDoc.h"
#include "tools/scriptapi/ScriptApiReader.h"

namespace {

struct ProbeBase {
  virtual ~ProbeBase() = default;
  int Count() const { return 1; }
  void Rename(const std::string&) {}
};

struct ProbeThing : ProbeBase {
  explicit ProbeThing(float) {}
  float Scale(float f) const { return f; }
  float Scale(float f, float g) const { return f * g; }
  ProbeBase* Parent() { return nullptr; }
  float weight = 0.0f;
  int id = 0;
};

int ProbeCount(const ProbeThing&) { return 2; }
void ProbeSize(const ProbeThing&, float& w, float& h) {
  w = 1.0f;
  h = 2.0f;
}
bool ProbeFind(const std::string&, ProbeThing*) { return false; }
int ProbeRaw(lua_State*) { return 0; }

void RegisterProbes(lua_State* L) {
  using namespace luabind;
  module(L)[class_<ProbeBase>("ProbeBase").def("Count", &ProbeBase::Count).def("Rename", &ProbeBase::Rename),
            class_<ProbeThing, ProbeBase>("ProbeThing")
                .def(constructor<float>())
                .def("Scale", static_cast<float (ProbeThing::*)(float) const>(&ProbeThing::Scale))
                .def("Scale", static_cast<float (ProbeThing::*)(float, float) const>(&ProbeThing::Scale))
                .def("Count", &ProbeCount)
                .def("GetSize", &ProbeSize, pure_out_value(_2) + pure_out_value(_3))
                .def("Parent", &ProbeThing::Parent)
                .def_readwrite("weight", &ProbeThing::weight)
                .def_readonly("id", &ProbeThing::id),
            def("ProbeFind", &ProbeFind)];
  RegisterCFunctions(L, {{"ProbeRaw", &ProbeRaw, "string, number?", "boolean"}});
  lua_pushstring(L, "tag");
  lua_setglobal(L, "PROBE_TAG");
  lua_pushnumber(L, 2.5);
  lua_setglobal(L, "PROBE_SCALE");
}

class ScriptApiReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    luabind::open(L);
    RegisterProbes(L);
    api = scriptapi::ReadInterface(L);
  }
  void TearDown() override { lua_close(L); }

  const scriptapi::SClass* Class(const std::string& name) const {
    for (const scriptapi::SClass& c : api.classes)
      if (c.name == name) return &c;
    return nullptr;
  }

  // The reference's lists written from the probes into a page of hand text.
  std::string Page(const scriptapi::SInterface& runner = {}) const {
    std::string error;
    const std::string page = scriptapi::FillGeneratedParts(kPage, api, runner, error);
    EXPECT_EQ("", error);
    return page;
  }

  static constexpr const char* kPage =
      "hand text\n<!-- BEGIN GENERATED classes -->\nold\n<!-- END GENERATED classes -->\n"
      "between\n<!-- BEGIN GENERATED functions -->\n<!-- END GENERATED functions -->\n"
      "<!-- BEGIN GENERATED values -->\n<!-- END GENERATED values -->\n"
      "<!-- BEGIN GENERATED runner -->\n<!-- END GENERATED runner -->\nend\n";

  lua_State* L = nullptr;
  scriptapi::SInterface api;
};

TEST_F(ScriptApiReaderTest, ReadsOnlyWhatWasRegistered) {
  ASSERT_EQ(2u, api.classes.size());
  EXPECT_EQ("ProbeBase", api.classes[0].name);
  EXPECT_EQ("ProbeThing", api.classes[1].name);
  std::vector<std::string> functions, values;
  for (const auto& f : api.functions) functions.push_back(f.name);
  for (const auto& v : api.values) values.push_back(v.name + " " + v.type + " " + v.shown);
  // Lua's own libraries and luabind's globals are not the engine's.
  EXPECT_EQ((std::vector<std::string>{"ProbeFind", "ProbeRaw"}), functions);
  EXPECT_EQ((std::vector<std::string>{"PROBE_SCALE number 2.5", "PROBE_TAG string \"tag\""}), values);
}

TEST_F(ScriptApiReaderTest, ReadsBasesOverloadsAndWhatIsTakenOverUnchanged) {
  const scriptapi::SClass* thing = Class("ProbeThing");
  ASSERT_NE(nullptr, thing);
  EXPECT_EQ(std::vector<std::string>{"ProbeBase"}, thing->bases);
  ASSERT_EQ(1u, thing->constructors.size());
  std::vector<std::string> methods;
  for (const auto& m : thing->methods) methods.push_back(m.name + "/" + std::to_string(m.overloads.size()));
  // "Count" is bound anew, so it is the class's own; "Rename" comes from the base as it is.
  EXPECT_EQ((std::vector<std::string>{"Count/1", "GetSize/1", "Parent/1", "Scale/2"}), methods);
  EXPECT_EQ(std::vector<std::string>{"Rename"}, thing->inherited);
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
      "### ProbeThing\n\nBased on [ProbeBase](#probebase): it has their methods too, except those listed here.\n",
      "| `ProbeThing(...)` | number |\n",
      "| `Scale` | number | number |\n",
      "| `Scale` | number, number | number |\n",
      "| `GetSize` |  | number, number |\n",
      "| `Parent` |  | [ProbeBase](#probebase)? |\n",
      "| `Rename` | string |  |\n",
      "| `weight` | number | read, write |\n",
      "| `id` | number | read |\n",
      "| `ProbeFind` | string, [ProbeThing](#probething)? | boolean |\n",
      "| `ProbeRaw` | string, number? | boolean |\n",
      "| `PROBE_TAG` | string | \"tag\" |\n",
  };
  for (const char* row : rows) EXPECT_NE(std::string::npos, page.find(row)) << row << "\nin\n" << page;
  // "Rename" is listed under the base only.
  EXPECT_EQ(page.find("| `Rename`"), page.rfind("| `Rename`"));
  // The hand text stays; what stood in a generated part goes.
  EXPECT_EQ(0u, page.find("hand text\n"));
  EXPECT_NE(std::string::npos, page.find("\nbetween\n"));
  EXPECT_EQ(std::string::npos, page.find("old"));
  EXPECT_EQ(page.size() - 4, page.rfind("end\n"));
  // Written again from the same registrations, the page does not change.
  std::string error;
  EXPECT_EQ(page, scriptapi::FillGeneratedParts(page, api, {}, error));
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
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(c.text, scriptapi::FillGeneratedParts(c.text, api, {}, error)) << c.what;
    EXPECT_NE("", error) << c.what;
  }
}

TEST_F(ScriptApiReaderTest, TheRunnersPartHoldsWhatItAddsOnly) {
  lua_State* more = luaL_newstate();
  luaL_openlibs(more);
  luabind::open(more);
  RegisterProbes(more);
  luabind::module(more)[luabind::def("ProbeExtra", &ProbeCount)];
  const scriptapi::SInterface added = scriptapi::Difference(scriptapi::ReadInterface(more), api);
  lua_close(more);
  ASSERT_EQ(1u, added.functions.size());
  EXPECT_EQ("ProbeExtra", added.functions[0].name);
  EXPECT_TRUE(added.classes.empty());
  EXPECT_TRUE(added.values.empty());
  const std::string page = Page(added);
  const std::size_t runner = page.find("<!-- BEGIN GENERATED runner -->");
  EXPECT_NE(std::string::npos, page.find("| `ProbeExtra` | [ProbeThing](#probething) |", runner));
}

}  // namespace
