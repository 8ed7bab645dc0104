// Everything a script can do with a reference to an engine object that was
// deleted, for every class bound to the scripts: a script error or a harmless
// result, never an abort.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

#include "platform/core/LiveObject.h"
#include "script/ScriptLuabind.h"
#include "support/ScriptValues.h"

namespace {

// Never bound: it only lends its (deleted) life to the references below.
struct CGoneObject : Orrery::CLiveObject {};

struct CArgumentProbe : Orrery::CLiveObject {};
bool TakesEngineObject(CArgumentProbe* object) { return object != nullptr; }

void RegisterArgumentProbe(lua_State* L) {
  using namespace luabind;
  module(L)[class_<CArgumentProbe>("CArgumentProbe"), def("TakesEngineObject", &TakesEngineObject)];
}

// An engine object with a part, handed out in every form a binding may use.
struct SPartProbe {
  int n = 1;
};
struct CPartOwnerProbe : Orrery::CLiveObject {
  int Count() const { return 3; }
  SPartProbe part;
};
CPartOwnerProbe* gPartOwner = nullptr;
CPartOwnerProbe* OwnerPointer() { return gPartOwner; }
const CPartOwnerProbe* OwnerConstPointer() { return gPartOwner; }
CPartOwnerProbe& OwnerReference() { return *gPartOwner; }
const CPartOwnerProbe& OwnerConstReference() { return *gPartOwner; }
CPartOwnerProbe* const& OwnerPointerReference() { return gPartOwner; }
Orrery::ScriptPart<SPartProbe> OwnerPart() { return Orrery::ScriptPartOf(*gPartOwner, gPartOwner->part); }

void RegisterPartProbe(lua_State* L) {
  using namespace luabind;
  module(L)[class_<SPartProbe>("SPartProbe").def_readwrite("n", &SPartProbe::n),
            class_<CPartOwnerProbe>("CPartOwnerProbe").def("Count", &CPartOwnerProbe::Count),
            def("OwnerPointer", &OwnerPointer), def("OwnerConstPointer", &OwnerConstPointer),
            def("OwnerReference", &OwnerReference), def("OwnerConstReference", &OwnerConstReference),
            def("OwnerPointerReference", &OwnerPointerReference), def("OwnerPart", &OwnerPart)];
}

enum class EExpect { Text, DeletedError, AnyError };

struct SOperation {
  const char* name;
  const char* chunk;  // a function body of `o` and `o2`, two references to one deleted object
  EExpect expect;
  const char* text;  // the result's tostring for EExpect::Text ("%s": the class's name)
};

const SOperation kOperations[] = {
    {"tostring", "return tostring(o)", EExpect::Text, "%s object: deleted"},
    {"print", "print(o) return 'printed'", EExpect::Text, "printed"},
    {"concatenated after", "return o .. 'x'", EExpect::DeletedError, ""},
    {"concatenated before", "return 'x' .. o", EExpect::DeletedError, ""},
    {"equal to itself", "return o == o", EExpect::Text, "true"},
    {"equal to another reference", "return o == o2", EExpect::Text, "false"},
    {"not equal", "return o ~= o2", EExpect::Text, "true"},
    {"less than", "return o < o2", EExpect::DeletedError, ""},
    {"less or equal", "return o <= o2", EExpect::DeletedError, ""},
    {"length", "return #o", EExpect::DeletedError, ""},
    {"called", "return o()", EExpect::DeletedError, ""},
    {"negated", "return -o", EExpect::DeletedError, ""},
    {"added to", "return o + 1", EExpect::DeletedError, ""},
    {"added", "return 1 + o", EExpect::DeletedError, ""},
    {"a missing field", "return o.NoSuchField", EExpect::Text, "nil"},
    {"a field set on it", "o.mark = 5 return o.mark", EExpect::Text, "5"},
    {"a bound function's argument", "return TakesEngineObject(o)", EExpect::DeletedError, ""},
    {"a table key", "local t = {[o] = 1} return t[o]", EExpect::Text, "1"},
    {"type", "return type(o)", EExpect::Text, "userdata"},
    {"string.format", "return string.format('%s', o)", EExpect::AnyError, ""},
    {"table.concat", "return table.concat({o})", EExpect::AnyError, ""},
    {"an error's value", "error(o)", EExpect::AnyError, ""},
};

std::string Format(const char* pattern, const std::string& name) {
  std::string out = pattern;
  const std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}

// Runs the function on top of the stack with the arguments above it under
// protection; the result's (or the error's) text.
bool ProtectedCall(lua_State* L, int args, std::string& text) {
  const bool ok = lua_pcall(L, args, 1, 0) == 0;
  lua_getglobal(L, "tostring");
  lua_insert(L, -2);
  lua_pcall(L, 1, 1, 0);
  const char* s = lua_tostring(L, -1);
  text = s ? s : "(no text)";
  lua_pop(L, 1);
  return ok;
}

class DeadObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    CScriptHost::AddBindings(&RegisterArgumentProbe);
    L = CScriptHost::Instance().GetState();
    auto* gone = new CGoneObject();
    ref = Orrery::ScriptRef<CGoneObject>(gone);
    delete gone;
    ASSERT_FALSE(ref.IsAlive());
  }
  // Pushes a new script object of cls holding the deleted reference, made as
  // every checked reference is (with the class's direct look-up where it has one).
  void PushDeleted(luabind::detail::class_rep* cls) {
    luabind::detail::push_checked_instance(L, cls, ref, cls->classes().get(cls->type()), 0, true);
  }
  // Every class the scripts know, as luabind's registry holds them.
  std::vector<luabind::detail::class_rep*> BoundClasses() {
    std::vector<luabind::detail::class_rep*> classes;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes())
      if (entry.second && entry.second->get_class_type() == luabind::detail::class_rep::cpp_class)
        classes.push_back(entry.second);
    return classes;
  }
  void Check(bool ok, const std::string& text, EExpect expect, const std::string& wanted, const std::string& what) {
    const bool deleted = text.find("attempt to use a deleted engine object") != std::string::npos;
    if (expect == EExpect::Text && (!ok || text != wanted))
      failures.push_back(what + ": " + (ok ? "gave " : "failed: ") + text + " (expected " + wanted + ")");
    if (expect == EExpect::DeletedError && (ok || !deleted))
      failures.push_back(what + ": " + (ok ? "succeeded: " : "") + text);
    if (expect == EExpect::AnyError && ok) failures.push_back(what + ": succeeded: " + text);
  }

  lua_State* L = nullptr;
  Orrery::ScriptRef<CGoneObject> ref;
  std::vector<std::string> failures;
};

}  // namespace

// Each operation on a deleted object of each bound class.
TEST_F(DeadObjects, EveryOperationOnEveryBoundClassIsAnErrorOrAHarmlessResult) {
  const std::vector<luabind::detail::class_rep*> classes = BoundClasses();
  ASSERT_GT(classes.size(), 50u);  // the engine's classes are all there
  const int top = lua_gettop(L);
  for (luabind::detail::class_rep* cls : classes) {
    const std::string name = cls->name();
    for (const SOperation& op : kOperations) {
      const std::string chunk = std::string("local o, o2 = ... ") + op.chunk;
      ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), op.name)) << lua_tostring(L, -1);
      PushDeleted(cls);
      PushDeleted(cls);
      std::string text;
      const bool ok = ProtectedCall(L, 2, text);
      Check(ok, text, op.expect, Format(op.text, name), name + " " + op.name);
    }
    ASSERT_EQ(top, lua_gettop(L));
  }
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// Every method and property of every bound class, on a deleted object: a
// script error (a method not made for the object, such as a function of the
// class's own scope, fails too: the deleted object is no argument it takes).
TEST_F(DeadObjects, EveryMethodAndPropertyOfEveryBoundClassIsAScriptError) {
  const int top = lua_gettop(L);
  int methods = 0;
  for (luabind::detail::class_rep* cls : BoundClasses()) {
    const std::string name = cls->name();
    cls->get_table(L);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : std::string();
      const bool property = lua_tocfunction(L, -1) == &luabind::detail::property_tag;
      if (key.empty() || key.rfind("__", 0) == 0 || (!property && !lua_isfunction(L, -1))) {
        lua_pop(L, 1);
        continue;
      }
      std::string text;
      if (property) {
        lua_pop(L, 1);
        const char* read = "local o, key = ... return o[key]";
        luaL_loadbuffer(L, read, std::strlen(read), "property");
        PushDeleted(cls);
        lua_pushstring(L, key.c_str());
        const bool ok = ProtectedCall(L, 2, text);
        Check(ok, text, EExpect::DeletedError, "", name + "." + key + " (property)");
      } else {
        PushDeleted(cls);
        const bool ok = ProtectedCall(L, 1, text);
        Check(ok, text, EExpect::AnyError, "", name + ":" + key + "()");
        ++methods;
      }
    }
    lua_pop(L, 1);
    ASSERT_EQ(top, lua_gettop(L));
  }
  EXPECT_GT(methods, 500);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// Every form in which a binding hands out an engine object or a part of one
// (a pointer, to const or not, a reference, to const or not, a part) is a
// checked reference: the object itself while it lives (a part is a live view:
// writing it changes the owner), the deleted-object error once it is gone.
// Before, luabind pushed references as bare pointers and a part (a member of
// a class type) as a bare pointer kept by its owner's script value only.
TEST(EngineObjectForms, EveryFormIsCheckedAndAPartIsALiveView) {
  CScriptHost::AddBindings(&RegisterPartProbe);
  CScriptHost& host = CScriptHost::Instance();
  host.GetState();
  gPartOwner = new CPartOwnerProbe();
  ASSERT_TRUE(host.DoString(R"(
    forms = {OwnerPointer(), OwnerConstPointer(), OwnerReference(), OwnerConstReference(), OwnerPointerReference()}
    counts = 0
    for _, o in ipairs(forms) do counts = counts + o:Count() end
    part = OwnerPart()
    part.n = 7
  )"));
  EXPECT_EQ(15, testsupport::ScriptNumber("counts"));
  EXPECT_EQ(7, gPartOwner->part.n);
  delete gPartOwner;
  gPartOwner = nullptr;
  ASSERT_TRUE(host.DoString(R"(
    results = {}
    local function outcome(f, ...) local ok, e = pcall(f, ...) return ok and 'ok' or tostring(e) end
    for i, o in ipairs(forms) do results[i] = outcome(o.Count, o) end
    results[#results + 1] = outcome(function() return part.n end)
    results[#results + 1] = outcome(function() part.n = 1 end)
    forms, part = nil, nil
  )"));
  for (int i = 1; i <= 7; ++i)
    EXPECT_NE(
        std::string::npos,
        testsupport::ScriptText("results[" + std::to_string(i) + "]").find("attempt to use a deleted engine object"))
        << i;
  ASSERT_TRUE(host.DoString("results = nil"));
}

// A live object keeps luabind's answers, also as the right-hand operand.
TEST(LiveObjectOperators, LiveObjectsKeepTheirTextIdentityAndErrors) {
  CScriptHost::AddBindings(&RegisterArgumentProbe);
  CScriptHost& host = CScriptHost::Instance();
  CArgumentProbe a, b;
  host.SetGlobal("a", &a);
  host.SetGlobal("a2", &a);
  host.SetGlobal("b", &b);
  ASSERT_TRUE(host.DoString(R"(
    results = {}
    results.text = tostring(a)
    results.same, results.other = a == a2, a == b
    results.argument = TakesEngineObject(a)
    results.concat = select(2, pcall(function() return 'x' .. a end))
    results.less = select(2, pcall(function() return a < b end))
  )"));
  auto text = [](const std::string& key) { return testsupport::ScriptText("results." + key); };
  EXPECT_EQ(0u, text("text").rfind("CArgumentProbe object: 0x", 0)) << text("text");
  EXPECT_EQ("true", text("same"));
  EXPECT_EQ("false", text("other"));
  EXPECT_EQ("true", text("argument"));
  EXPECT_NE(std::string::npos, text("concat").find("class CArgumentProbe: no __concat operator defined."))
      << text("concat");
  EXPECT_NE(std::string::npos, text("less").find("no __lt operator defined.")) << text("less");
  ASSERT_TRUE(host.DoString("a, a2, b, results = nil, nil, nil, nil; collectgarbage()"));
}
