#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include "script/ScriptLuabind.h"
#include "script/ScriptRegistry.h"

namespace {

struct CProbeObject {
  int value = 0;
  void Set(int v) { value = v; }
};

void RegisterProbe() {
  luabind::module(CScriptHost::Instance().GetState())[luabind::class_<CProbeObject>("CProbeObject")
                                                           .def("Set", &CProbeObject::Set)
                                                           .def_readonly("value", &CProbeObject::value)];
}
bool sQueued = QueueFileRegistration(&RegisterProbe, 3);

}  // namespace

// Bound objects pass to script functions and methods; script objects come back.
TEST(ScriptLuabind, BoundPointersObjectsAndMethods) {
  CScriptHost& host = CScriptHost::Instance();
  ASSERT_TRUE(host.DoString(
      "function Touch(o, v) o:Set(v) return o.value end\n"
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
