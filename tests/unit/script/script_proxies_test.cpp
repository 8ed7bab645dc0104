// Scripts' proxies (script/ScriptProxies.h): they behave as Lua's newproxy
// makes them, and their finalizers run where scripts run, never inside an
// allocation of the engine's code.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptHost.h"
#include "script/ScriptProxies.h"
#include "support/GameLogCapture.h"

namespace {

// A state of its own with the base library and the engine's proxies.
class ProxyState {
 public:
  ProxyState() : L(luaL_newstate()) {
    luaL_openlibs(L);
    script::InstallProxies(L);
  }
  ~ProxyState() {
    if (L) lua_close(L);
  }
  // The chunk's error, or "" when it ran.
  std::string Run(const std::string& chunk) {
    if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
    std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
    lua_pop(L, 1);
    return error;
  }
  lua_State* L;
};

// Every metamethod a script gives a proxy's metatable works as in Lua.
TEST(ScriptProxies, BehaveAsLuasProxies) {
  ProxyState s;
  const char* cases[] = {
      "assert(getmetatable(newproxy()) == nil and getmetatable(newproxy(false)) == nil)",
      "assert(type(newproxy(true)) == 'userdata' and type(getmetatable(newproxy(true))) == 'table')",
      "local p = newproxy(true) local q = newproxy(p) assert(getmetatable(q) == getmetatable(p))",
      "local ok, m = pcall(newproxy, {}) assert(not ok and m:find('boolean or proxy expected'), m)",
      "local ok, m = pcall(newproxy, newproxy()) assert(not ok and m:find('boolean or proxy expected'), m)",
      "local p = newproxy(true) assert(tostring(p):find('^userdata: '))",
      "local p = newproxy(true) getmetatable(p).__tostring = function(x) assert(x == p) return 'proxy' end "
      "assert(tostring(p) == 'proxy')",
      "local p = newproxy(true) getmetatable(p).__index = { a = 1 } assert(p.a == 1 and p.b == nil)",
      "local p = newproxy(true) getmetatable(p).__index = function(x, k) return k .. '!' end assert(p.x == 'x!')",
      "local p = newproxy(true) local t = {} getmetatable(p).__newindex = t p.a = 2 assert(t.a == 2)",
      "local p = newproxy(true) local got getmetatable(p).__newindex = function(x, k, v) got = k .. v end "
      "p.a = 'b' assert(got == 'ab')",
      "local p = newproxy(true) local ok, m = pcall(function() return p.a end) "
      "assert(not ok and m:find('attempt to index a userdata value'), m)",
      "local p = newproxy(true) getmetatable(p).__call = function(x, a, b) return a + b, 'two' end "
      "local r, s = p(1, 2) assert(r == 3 and s == 'two')",
      "local p = newproxy(true) assert(not pcall(p))",
      "local p = newproxy(true) getmetatable(p).__len = function() return 7 end assert(#p == 7)",
      "local p = newproxy(true) getmetatable(p).__add = function(a, b) return 'add' end "
      "assert(p + 1 == 'add' and 1 + p == 'add')",
      "local p = newproxy(true) getmetatable(p).__unm = function(a) return 'neg' end assert(-p == 'neg')",
      "local p = newproxy(true) assert(not pcall(function() return p * 2 end))",
      "local p = newproxy(true) getmetatable(p).__concat = function(a, b) return 'cat' end "
      "assert(p .. 'x' == 'cat' and 'x' .. p == 'cat')",
      "local p = newproxy(true) local q = newproxy(p) getmetatable(p).__eq = function() return true end "
      "assert(p == q and p ~= newproxy(true) and p == p)",
      "local p, q = newproxy(true), newproxy(true) assert(p ~= q)",
      "local p = newproxy(true) local q = newproxy(p) getmetatable(p).__lt = function() return true end "
      "assert(p < q)",
      "local p, q = newproxy(true), newproxy(true) assert(not pcall(function() return p < q end))",
      "local t = setmetatable({}, { __add = function() return 'table' end }) local p = newproxy(true) "
      "assert(p + t == 'table')",
  };
  for (const char* chunk : cases) EXPECT_EQ("", s.Run(chunk)) << chunk;
}

// A finalizer runs once, after its proxy became garbage: at once while the
// state closes.
TEST(ScriptProxies, FinalizersRunWhenTheStateCloses) {
  int ran = 0;
  {
    ProxyState s;
    lua_pushlightuserdata(s.L, &ran);
    lua_pushcclosure(
        s.L,
        [](lua_State* L) -> int {
          ++*static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1)));
          return 0;
        },
        1);
    lua_setglobal(s.L, "Count");
    ASSERT_EQ("", s.Run("kept = newproxy(true) getmetatable(kept).__gc = function() Count() end "
                        "local gone = newproxy(true) getmetatable(gone).__gc = function() Count() error('x') end"));
    script::RunFinalizersAtOnce(s.L);
  }
  EXPECT_EQ(2, ran);
}

// A C function that allocates, as a binding does while it hands an object
// back, and keeps an object whose destructor counts.
int gDestroyed = 0;
struct SCounted {
  ~SCounted() { ++gDestroyed; }
};
int Allocates(lua_State* L) {
  SCounted counted;
  for (int i = 0; i < 4; ++i) {
    lua_newuserdata(L, 16);
    lua_pop(L, 1);
  }
  lua_pushliteral(L, "made");
  return 1;
}

// Before, the collector ran a garbage proxy's finalizer inside the first
// allocation that stepped it: here inside the C function, whose frames its
// error then unwound (the object's destructor never ran, the function's
// result was lost). Now the finalizer waits for the host's next entry into
// the scripts, where its error is reported as any script error's, and a
// script's collectgarbage() runs those it made due before it returns.
TEST(ScriptProxies, FinalizersRunWhereScriptsRunNeverInsideAnAllocation) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  lua_register(host.GetState(), "Allocates", &Allocates);
  gDestroyed = 0;
  // Every allocation steps a whole collection; a finalizer that raises.
  ASSERT_TRUE(
      host.DoString("collectgarbage('setpause', 0) collectgarbage('setstepmul', 1000000) collectgarbage()\n"
                    "results = {}\n"
                    "for i = 1, 5 do\n"
                    "  local p = newproxy(true) getmetatable(p).__gc = function() finalized = (finalized or 0) + 1 "
                    "error('late') end\n"
                    "  p = nil\n"
                    "  local ok, made = pcall(Allocates)\n"
                    "  results[#results + 1] = tostring(ok) .. ' ' .. tostring(made)\n"
                    "end\n"
                    "collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)"));
  EXPECT_EQ(5, gDestroyed);
  ASSERT_TRUE(host.DoString("for i, r in ipairs(results) do assert(r == 'true made', r) end results = nil"));
  // The finalizers ran at the host's entries since, each error one row.
  ASSERT_TRUE(host.DoString("assert(finalized == 5, finalized) finalized = nil"));
  EXPECT_GE(log.Count("late"), 1u) << log.Text();
  // A script's own collection runs them before it returns, as Lua did.
  ASSERT_TRUE(
      host.DoString("local p = newproxy(true) getmetatable(p).__gc = function() done = true end p = nil "
                    "collectgarbage() assert(done) done = nil"));
}

}  // namespace
