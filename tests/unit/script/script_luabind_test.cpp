#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include "platform/core/LiveObject.h"
#include "script/Finalizers.h"
#include "script/ScriptLuabind.h"
#include "support/GameLogCapture.h"
#include "support/ScriptValues.h"

namespace {

struct CProbeObject : Orrery::CLiveObject {
  int value = 0;
  void Set(int v) { value = v; }
};

void RegisterProbe(lua_State* L) {
  luabind::module(L)[luabind::class_<CProbeObject>("CProbeObject")
                         .def("Set", &CProbeObject::Set)
                         .def_readonly("value", &CProbeObject::value)];
}

// Live objects reach scripts as checked references, whose methods are looked up
// in their class table directly unless the class has properties.
struct CLiveProbe : Orrery::CLiveObject {
  int value = 0;
  void Set(int v) { value = v; }
  int Get() const { return value; }
};
struct CLiveProbeWithProperty : CLiveProbe {};

void RegisterLiveProbes(lua_State* L) {
  using namespace luabind;
  module(L)
      [class_<CLiveProbe>("CLiveProbe").def(constructor<>()).def("Set", &CLiveProbe::Set).def("Get", &CLiveProbe::Get),
       class_<CLiveProbeWithProperty, CLiveProbe>("CLiveProbeWithProperty")
           .property("value", &CLiveProbe::Get, &CLiveProbe::Set)];
}

// A value the engine hands scripts as a copy (a Vector's kind): the copies
// alive are counted.
struct SCountedValue {
  static int alive;
  SCountedValue() { ++alive; }
  SCountedValue(const SCountedValue&) { ++alive; }
  ~SCountedValue() { --alive; }
};
int SCountedValue::alive = 0;

SCountedValue MakeCountedValue() { return SCountedValue(); }
// Puts the scripts' memory bound below what they hold (every growth refused)
// and back.
void BoundBelowUse() { CScriptHost::Instance().SetMemoryLimit(1); }
void Unbound() { CScriptHost::Instance().SetMemoryLimit(CScriptHost::kDefaultMemoryLimitMB << 20); }

void RegisterCountedValues(lua_State* L) {
  using namespace luabind;
  module(L)[class_<SCountedValue>("CountedValue"), def("MakeCountedValue", &MakeCountedValue),
            def("BoundBelowUse", &BoundBelowUse), def("Unbound", &Unbound)];
}

// The host with the probe classes registered (after the engine's bindings).
CScriptHost& ProbeHost() {
  CScriptHost::AddBindings(&RegisterProbe);
  CScriptHost::AddBindings(&RegisterLiveProbes);
  CScriptHost::AddBindings(&RegisterCountedValues);
  return CScriptHost::Instance();
}

}  // namespace

// Bound objects pass to script functions and methods; script objects come back.
TEST(ScriptLuabind, BoundPointersObjectsAndMethods) {
  CScriptHost& host = ProbeHost();
  ASSERT_TRUE(
      host.DoString("function Touch(o, v) o:Set(v) return o.value end\n"
                    "function MakeTable() return { Twice = function(self, x) return x * 2 end } end"));
  CProbeObject probe;
  EXPECT_EQ(7, host.CallFunction<int>("Touch", &probe, 7));
  EXPECT_EQ(7, probe.value);
  CProbeObject* none = nullptr;
  host.CallFunction("Touch", none, 1);  // nil:Set fails: reported, no crash
  luabind::object t = host.CallFunction<luabind::object>("MakeTable");
  ASSERT_TRUE(t.is_valid());
  EXPECT_EQ(42, host.CallMethod<int>(t, "Twice", 21));
  EXPECT_EQ(0, host.CallMethod<int>(t, "Missing", 1));
  host.SetGlobal("PROBE", &probe);
  EXPECT_TRUE(host.DoString("PROBE:Set(3)"));
  EXPECT_EQ(3, probe.value);
}

// What a script can do with an object handed to it: call its methods, keep
// fields of its own on it (which shadow its class's methods for that object
// alone), read its properties, and derive Lua classes from its class.
TEST(ScriptLuabind, LiveObjectsKeepFieldsPropertiesAndLuaClasses) {
  CScriptHost& host = ProbeHost();
  const unsigned long errorsBefore = host.ErrorCount();
  CLiveProbe a, b;
  CLiveProbeWithProperty withProperty;
  host.SetGlobal("a", &a);
  host.SetGlobal("b", &b);
  host.SetGlobal("p", &withProperty);
  ASSERT_TRUE(host.DoString(R"(
    a:Set(4); b:Set(5)
    results = {}
    results.before = a.tag                        -- nothing yet: nil
    a.tag = "mine"                                -- a field of this object
    results.tag, results.other = a.tag, b.tag
    a:Set(a:Get() + 1)                            -- its methods are still found
    a.Get = function(self) return 99 end          -- shadows the method for a alone
    results.shadowed, results.unshadowed = a:Get(), b:Get()
    results.missing = a.NoSuchMethod
    results.ok, results.message = pcall(function() b:NoSuchMethod() end)
    p:Set(6)
    results.property = p.value
    p.value = 8
    results.set = p:Get()
    class 'Counter' (CLiveProbe)
    function Counter:__init() CLiveProbe.__init(self); self.count = 0 end
    function Counter:Bump() self.count = self.count + 1; self:Set(self.count * 10) end
    c = Counter(); c:Bump(); c:Bump()
    results.count, results.counted = c.count, c:Get()
  )"));
  auto text = [](const std::string& key) { return testsupport::ScriptText("results." + key); };
  EXPECT_EQ("nil", text("before"));
  EXPECT_EQ("mine", text("tag"));
  EXPECT_EQ("nil", text("other"));
  EXPECT_EQ(5, a.value);
  EXPECT_EQ("99", text("shadowed"));
  EXPECT_EQ("5", text("unshadowed"));
  EXPECT_EQ("nil", text("missing"));
  EXPECT_EQ("false", text("ok"));
  EXPECT_NE(std::string::npos, text("message").find("NoSuchMethod")) << text("message");
  EXPECT_EQ("6", text("property"));
  EXPECT_EQ("8", text("set"));
  EXPECT_EQ(8, withProperty.value);
  EXPECT_EQ("2", text("count"));
  EXPECT_EQ("20", text("counted"));
  EXPECT_EQ(errorsBefore, host.ErrorCount());
  ASSERT_TRUE(host.DoString("a, b, p, c, results = nil, nil, nil, nil, nil; collectgarbage()"));
}

// Values the engine made for a script and the script let go are collected
// with the scripts' memory past its bound: each one's C++ part is destroyed.
// Lua 5.1 calls a userdata's `__gc` once, having taken it off its list of
// those due; the engine's `__gc` of luabind's objects allocated (the name
// "__finalize", when no script held it) and Lua grows the thread's stack and
// list of calls before calling it: refused at the bound, the call raised, and
// the object was never destroyed (the mouse callback's Vectors leaked in a
// game held at its bound). The collection runs in a new coroutine at every
// depth, so that Lua's growth of its small stack and list of calls comes at
// each place.
TEST(ScriptLuabind, ValuesLetGoAtTheMemoryBoundHaveTheirCppPartDestroyed) {
  CScriptHost& host = ProbeHost();
  testsupport::GameLogCapture log;
  ASSERT_TRUE(host.DoString("collectgarbage() collectgarbage()"));
  host.RunDueFinalizers();
  const int aliveBefore = SCountedValue::alive;
  ASSERT_TRUE(host.DoString(R"(
    local function CollectAt(depth)
      if depth > 0 then CollectAt(depth - 1) else BoundBelowUse() collectgarbage() end
    end
    for depth = 0, 80 do
      local made = {}
      for i = 1, 20 do made[i] = MakeCountedValue() end
      made = nil
      local co = coroutine.create(CollectAt)
      coroutine.resume(co, depth)  -- "not enough memory" where the call itself needed more
      Unbound()
    end
  )"));
  Unbound();
  ASSERT_TRUE(host.DoString("collectgarbage() collectgarbage()"));
  for (int i = 0; i < 10 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
  EXPECT_EQ(aliveBefore, SCountedValue::alive);
  EXPECT_EQ(0u, log.Count("outside a protected call"));
}

// Finalizers (__finalize) of objects: of a class a script declared (based on a
// bound class or on none), given as a property, or set on one object, a bound
// class's too. Made and let go while the engine's own steps allocate (values
// it stores), each runs once at the safe point, in a protected call, with the
// object's C++ part whole; an error is its own row. Before, luabind called
// them inside Lua's collector: one that raised there, outside every protected
// call, ended the process ("Lua error outside a protected call").
TEST(ScriptLuabind, ObjectFinalizersRunOnceAtTheSafePointWithTheirObjectWhole) {
  CScriptHost& host = ProbeHost();
  testsupport::GameLogCapture log;
  const unsigned long errorsBefore = host.ErrorCount();
  ASSERT_TRUE(host.DoString(R"(
    finalized = {}
    class 'Based' (CLiveProbe)
    function Based:__init(v) CLiveProbe.__init(self) self:Set(v) end
    function Based:__finalize() finalized[#finalized + 1] = self:Get() end
    class 'Failing'
    function Failing:__init() end
    function Failing:__finalize() error('object finalizer failed') end
    class 'Plain'
    function Plain:__init() end
    class 'AsProperty'
    function AsProperty:__init() end
    AsProperty.__finalize = property(function(self) return function(o) seen.property = (seen.property or 0) + 1 end end)
    seen = {}
    function Churn()
      for i = 1, 300 do local b, f = Based(i), Failing() end
      local p = Plain()
      p.__finalize = function(self) seen.field = (seen.field or 0) + 1 end
      local q = CLiveProbe()
      q:Set(5)
      q.__finalize = function(self) seen.bound = self:Get() end
      local r = AsProperty()
    end
  )"));
  for (int round = 0; round < 3; ++round) {
    host.CallFunction("Churn");
    // Values of the engine's alone: the collector's steps come in them.
    for (int i = 0; i < 20000; ++i) host.SetGlobal("churnValue", std::string(100, 'v') + std::to_string(i));
  }
  ASSERT_TRUE(host.DoString("collectgarbage() collectgarbage()"));
  for (int i = 0; i < 10 && script::DueFinalizerCount() > 0; ++i) host.RunDueFinalizers();
  EXPECT_EQ(0, script::DueFinalizerCount());
  auto text = [](const std::string& expression) { return testsupport::ScriptText(expression); };
  // Each once, the C++ part whole: every value 1..300 three times.
  EXPECT_EQ("900", text("#finalized"));
  EXPECT_EQ("135450", text("(function() local s = 0 for _, v in ipairs(finalized) do s = s + v end return s end)()"));
  EXPECT_EQ("3", text("seen.field"));
  EXPECT_EQ("5", text("seen.bound"));
  EXPECT_EQ("3", text("seen.property"));
  EXPECT_EQ(errorsBefore + 900, host.ErrorCount());
  EXPECT_GE(log.Count("the finalizer (__finalize) of a Failing object: "), 1u);
  EXPECT_GE(log.Count("object finalizer failed"), 1u);
  EXPECT_EQ(0u, log.Count("outside a protected call"));
  // A finalized object is a bare value: using it is a script error.
  ASSERT_TRUE(host.DoString(R"(
    class 'Keeper'
    function Keeper:__init() end
    function Keeper:__finalize() kept = self end
    Keeper() collectgarbage() collectgarbage()
  )"));
  host.RunDueFinalizers();
  ASSERT_TRUE(host.DoString("ok = pcall(function() return kept.anything end)"));
  EXPECT_EQ("false", text("ok"));
  host.DoString("finalized, seen, kept, ok, Churn, churnValue = nil");
}
