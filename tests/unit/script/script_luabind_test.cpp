#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include "platform/core/LiveObject.h"
#include "script/ScriptLuabind.h"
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

// The host with the probe classes registered (after the engine's bindings).
CScriptHost& ProbeHost() {
  CScriptHost::AddBindings(&RegisterProbe);
  CScriptHost::AddBindings(&RegisterLiveProbes);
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
