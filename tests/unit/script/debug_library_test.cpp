#include <gtest/gtest.h>

#include <string>

#include "script/ScriptHost.h"
#include "script/StopRules.h"
#include "support/GameLogCapture.h"
#include "support/StockLua.h"

namespace {

// Runs `chunk` in a protected call: "ok " and its first result as tostring
// gives it, or "error " and the message.
const char kTryChunk[] =
    "function DebugLibraryTry(chunk)\n"
    "  local f, m = loadstring(chunk)\n"
    "  if not f then return 'load ' .. m end\n"
    "  local ok, r = pcall(f)\n"
    "  return (ok and 'ok ' or 'error ') .. tostring(r)\n"
    "end";

std::string Try(const std::string& chunk) {
  return CScriptHost::Instance().CallFunction<std::string>("DebugLibraryTry", chunk);
}

}  // namespace

// Lua 5.1's library functions trust some arguments: the debug library's
// getinfo reads the value on a thread's stack as a function when the options
// start with ">", the pattern matcher recurses once per item, unpack counts
// in an int, table.insert moves elements one by one to any int position,
// string.rep adds a character at a time, io's functions read their
// environment as FILE pointers. Each such line ended the game (a
// segmentation fault) or held it for minutes, and is now an error or a
// result; the rest are what the library checks itself, kept so, and what
// the checks must leave as they are. Where stock Lua gives a value (kAsStock)
// a bare Lua 5.1 state runs the line too and gives the same text.
TEST(DebugLibraryArguments, WhatLuaTrustsIsCheckedOrRefused) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  ASSERT_TRUE(host.DoString(kTryChunk));
  // A case a stock Lua 5.1 state runs too, with the same text; the others
  // crashed or hung it, or give a value the engine refuses or hides.
  constexpr bool kAsStock = true;
  const struct {
    const char* chunk;
    const char* result;  // the start of Try's text, or of the error message after the chunk's name
    bool asStock = false;
  } cases[] = {
      // getinfo's ">" (a segmentation fault in lua_getinfo; a fake function;
      // a string's bytes as an upvalue count; a coroutine's table as a closure).
      {"return debug.getinfo(1, '>S')", "error bad argument #2 to 'getinfo' (invalid option)"},
      {"return debug.getinfo(1, '>L')", "error bad argument #2 to 'getinfo' (invalid option)"},
      {"return select(2, pcall(debug.getinfo, 1, '>S'))", "ok bad argument #2 to '?' (invalid option)"},
      {"return debug.getinfo(1, '>f')", "error bad argument #2 to 'getinfo' (invalid option)"},
      {"return debug.getinfo(1, '>u')", "error bad argument #2 to 'getinfo' (invalid option)"},
      {"return debug.getinfo(print, '>S')", "error bad argument #2 to 'getinfo' (invalid option)"},
      {"return debug.getinfo(coroutine.create(function() end), 0, '>S')",
       "error bad argument #3 to 'getinfo' (invalid option)"},
      {"return debug.getinfo(1, 'S>').what", "error bad argument #2 to 'getinfo' (invalid option)", kAsStock},
      {"return debug.getinfo(1, 'S').what", "ok main", kAsStock},
      // Levels past the int range are no level (2^32 + 1 became level 1).
      {"return debug.getinfo(2^32 + 1, 'l')", "ok nil"},
      {"return debug.getinfo(-1, 'l')", "ok nil"},
      {"return debug.getinfo(0/0, 'l')", "ok nil"},
      {"return debug.getlocal(2^32 + 1, 1)", "error bad argument #1 to 'getlocal' (level out of range)"},
      {"return debug.setlocal(2^32 + 1, 1, 0)", "error bad argument #1 to 'setlocal' (level out of range)"},
      {"return debug.getlocal(1, -2^31)", "ok nil", kAsStock},
      {"return debug.getupvalue(function() end, 2^31)", "ok nil", kAsStock},
      {"return debug.traceback('x', -2^31)", "ok x\nstack traceback:"},
      {"return #debug.traceback('x', -2^31) == #debug.traceback('x', 2^31)", "ok true"},
      {"return debug.traceback('x', 2^32 + 1) == debug.traceback('x', 1)", "ok false"},
      {"return debug.traceback('x', 1):find('main chunk') ~= nil", "ok true", kAsStock},
      {"return debug.getlocal(-1, 1)", "error bad argument #1 to 'getlocal' (level out of range)"},
      // Patterns of more items than the matcher's recursion may take (a
      // segmentation fault: the C stack overflowed).
      {"return string.find(string.rep('a', 300000), string.rep('a?', 300000))", "error pattern too complex"},
      {"return string.match(string.rep('a', 300000), '(a?)' .. string.rep('a?', 300000))", "error pattern too complex"},
      {"return string.gsub(string.rep('a', 1000), string.rep('a-', 300000) .. 'b', 'x')", "error pattern too complex"},
      {"for w in string.gmatch('aaa', string.rep('[a]*', 201)) do end", "ok nil", kAsStock},
      {"return ('aaa'):find(string.rep('%a?', 201))", "ok 1", kAsStock},
      {"return ('aaa'):find(string.rep('a?', 200))", "ok 1", kAsStock},
      {"return ('x' .. string.rep('a?', 300)):find(string.rep('a?', 300), 1, true)", "ok 2", kAsStock},
      {"return (string.gsub('one two', '(%w+)', '<%1>'))", "ok <one> <two>", kAsStock},
      {"return string.find('a]b', '[]]')", "ok 2", kAsStock},
      {"return string.find('abc', '[a')", "error malformed pattern (missing ']')", kAsStock},
      // unpack's count in an int (a segmentation fault).
      {"return select('#', unpack({}, -2^31, 2^31 - 1))", "error too many results to unpack"},
      {"return select('#', unpack({}, 1, 2^31))", "error too many results to unpack"},
      // Lua truncates both ends: 2^31 results from these too.
      {"return select('#', unpack({}, 0.5, 2^31 - 1))", "error too many results to unpack"},
      {"return select('#', unpack({}, -2^31, -1.5))", "error too many results to unpack"},
      {"return select('#', unpack({1, 2, 3}, 1.5, 3.9))", "ok 3", kAsStock},
      {"return select('#', unpack({}, 1, 1e6))", "error too many results to unpack", kAsStock},
      {"return select('#', unpack({1, 2, 3}))", "ok 3", kAsStock},
      {"return unpack({1, 2, 3}, 2)", "ok 2", kAsStock},
      {"return select('#', unpack({1, 2, 3}, 3, 1))", "ok 0", kAsStock},
      // table.insert far below the table (minutes of moves).
      {"local t = {1, 2, 3} table.insert(t, -1e8, 5) return #t",
       "error bad argument #2 to 'insert' (position out of bounds)"},
      {"local t = {1, 2, 3} table.insert(t, 2^31, 5) return #t",
       "error bad argument #2 to 'insert' (position out of bounds)"},
      // table.remove outside 1 to #t removes nothing at once: every int
      // position is Lua's; one past the int range, which Lua wraps (2^32 + 1
      // removed t[1]), is refused.
      {"local t = {1, 2, 3} return table.remove(t, -1e8)", "ok nil", kAsStock},
      {"local t = {1, 2, 3} return table.remove(t, 2^31)",
       "error bad argument #2 to 'remove' (position out of bounds)"},
      {"local t = {1, 2, 3} return select('#', table.remove(t, 0)) .. #t", "ok 03", kAsStock},
      {"local t = {1, 2, 3} return select('#', table.remove(t, -1)) .. #t", "ok 03", kAsStock},
      {"local t = {1, 2, 3} return select('#', table.remove(t, -2^31)) .. #t", "ok 03", kAsStock},
      {"local t = {1, 2, 3} return select('#', table.remove(t, 4)) .. #t", "ok 03", kAsStock},
      {"return select('#', table.remove({}, 0))", "ok 0", kAsStock},
      {"local t = {'a', 'b', 'c'} local function indexOf(l, x) for i, v in ipairs(l) do if v == x then return i end "
       "end return 0 end table.remove(t, indexOf(t, 'z')) table.remove(t, indexOf(t, 'b')) return table.concat(t)",
       "ok ac", kAsStock},
      {"local t = {1, 2, 3} return table.remove(t, 2.9) .. #t", "ok 22", kAsStock},
      {"local t = {1, 2, 3} return table.remove(t, '3') .. #t", "ok 32", kAsStock},
      {"local t = {1, 2, 3} return table.remove(t, 2^32 + 1)",
       "error bad argument #2 to 'remove' (position out of bounds)"},
      {"local t = {1, 2, 3} return table.remove(t, -2^31 - 1)",
       "error bad argument #2 to 'remove' (position out of bounds)"},
      {"local t = {1, 2, 3} return table.remove(t, 0/0)", "error bad argument #2 to 'remove' (position out of bounds)"},
      {"return table.remove({}, 2^32 + 1)", "error bad argument #2 to 'remove' (position out of bounds)"},
      {"return table.remove({1}, 'x')", "error bad argument #2 to 'remove' (number expected, got string)", kAsStock},
      {"return table.remove(5)", "error bad argument #1 to 'remove' (table expected, got number)", kAsStock},
      {"return table.remove({})", "ok nil", kAsStock},
      {"local t = {1, 2, 3} table.insert(t, 2, 'x') return table.concat(t, ',')", "ok 1,x,2,3", kAsStock},
      {"local t = {} table.insert(t, 10, 'x') return t[10]", "ok x", kAsStock},
      {"local t = {1, 2, 3} table.insert(t, 4) return table.concat(t, ',')", "ok 1,2,3,4", kAsStock},
      {"local t = {1, 2, 3} return table.remove(t, 1) .. #t", "ok 12", kAsStock},
      {"local t = {1, 2, 3} return table.remove(t) .. #t", "ok 32", kAsStock},
      {"return table.remove({}, -5)", "ok nil", kAsStock},
      {"return table.insert({}, 1, 2, 3)", "error wrong number of arguments to 'insert'", kAsStock},
      // string.rep (an empty string 1e15 times never ended).
      {"return #string.rep('', 1e15)", "ok 0"},
      {"return #string.rep('x', 2^31)", "error resulting string too large"},
      {"return #string.rep('x', 0/0)", "ok 0", kAsStock},
      {"return #string.rep('abc', 1e6 + 1)", "ok 3000003", kAsStock},
      {"local s = string.rep('ab', 40001) return #s .. s:sub(-3)", "ok 80002bab", kAsStock},
      {"return string.rep('ab', 3)", "ok ababab", kAsStock},
      {"return ('x'):rep(-1)", "ok ", kAsStock},
      {"return string.rep('x')", "error bad argument #2 to 'rep' (number expected, got no value)", kAsStock},
      // Environments and metatables the engine's and Lua's C functions read
      // unchecked (io.write read its default output from its environment: a
      // segmentation fault).
      {"debug.setfenv(io.write, {}) return io.write('')", "error 'setfenv' cannot change environment of given object"},
      {"return debug.setfenv(io.stdout, {})", "error 'setfenv' cannot change environment of given object"},
      {"return debug.getfenv(io.write)", "ok nil"},
      {"return debug.getfenv(io.stdout)", "ok nil"},
      {"local function f() return x end debug.setfenv(f, {x = 5}) return f()", "ok 5", kAsStock},
      {"return debug.getfenv(function() end) == _G", "ok true", kAsStock},
      {"local co, t = coroutine.create(function() end), {} return debug.setfenv(co, t) == co and debug.getfenv(co) == "
       "t",
       "ok true", kAsStock},
      {"return debug.setmetatable(io.stdout, {})",
       "error bad argument #1 to 'setmetatable' (a userdata's metatable cannot be changed)"},
      {"return debug.setmetatable(newproxy(true), nil)",
       "error bad argument #1 to 'setmetatable' (a userdata's metatable cannot be changed)"},
      // A table's protected metatable is the script's own: replaced as Lua does.
      {"return debug.setmetatable(setmetatable({}, {__metatable = 1}), {})", "ok true", kAsStock},
      {"local t = setmetatable({}, {__metatable = 'mine'}) debug.setmetatable(t, {__index = {x = 5}}) "
       "return t.x .. tostring(getmetatable(t).__index.x)",
       "ok 55", kAsStock},
      {"debug.setmetatable(true, {__metatable = false}) local r = getmetatable(false) debug.setmetatable(true, nil) "
       "return tostring(r) .. tostring(getmetatable(true))",
       "ok falsenil", kAsStock},
      {"return getmetatable(setmetatable({}, {__metatable = 1}))", "ok 1", kAsStock},
      {"local mt = {__metatable = 1} return debug.getmetatable(setmetatable({}, mt)) == mt", "ok true", kAsStock},
      {"return debug.getmetatable(Vector(1, 2))", "ok true"},
      {"return debug.getmetatable(io.stdout) == getmetatable(io.stdout)", "ok true", kAsStock},
      // A proxy's metatable as the scripts see it: the engine's stand-in, never
      // the real one (a raw __gc set there would run inside the collector).
      {"local p = newproxy(true) local mt = debug.getmetatable(p) return type(mt) .. ' ' .. tostring(mt == "
       "getmetatable(p))",
       "ok userdata true"},
      {"local mt = debug.getmetatable(newproxy(true)) return debug.setmetatable(mt, {})",
       "error bad argument #1 to 'setmetatable' (a userdata's metatable cannot be changed)"},
      {"local mt = {} return debug.setmetatable({}, mt) and debug.getmetatable(setmetatable({}, mt)) == mt", "ok true",
       kAsStock},
      {"debug.setmetatable(0, {__index = math}) local r = (4):sqrt() debug.setmetatable(0, nil) return r", "ok 2",
       kAsStock},
      {"return debug.setmetatable({}, 5)", "error bad argument #2 to 'setmetatable' (nil or table expected)", kAsStock},
      // setlocal: a C function's frame (table.sort reads its table from slot
      // 1 unchecked) and Lua's hidden slots are left alone.
      {"local r table.sort({3, 1, 2}, function(a, b) r = debug.setlocal(2, 1, 5) return a < b end) "
       "return tostring(r)",
       "ok nil"},
      {"local function f() local a = 1 return debug.setlocal(1, 2, 9) end return f()", "ok nil"},
      {"local a = 1 local name = debug.setlocal(1, 1, 42) return name .. a", "ok a42", kAsStock},
      {"for i = 1, 1 do return debug.setlocal(1, 1, 'x') end", "ok nil"},
      {"local u = 1 local function f() return u end debug.setupvalue(f, 1, 7) return f() .. u", "ok 77", kAsStock},
      {"return debug.setupvalue(print, 1, 7)", "ok nil", kAsStock},
      // What Lua checks itself.
      {"return select(-2^31, 1, 2)", "error bad argument #1 to 'select' (index out of range)", kAsStock},
      {"return select(2^31, 1, 2)", "error bad argument #1 to 'select' (index out of range)", kAsStock},
      {"return string.byte('abc', -2^31, 2^31)", "ok 97", kAsStock},
      {"return string.sub('abc', -2^53, 2^53)", "ok abc", kAsStock},
      {"return string.char(256)", "error bad argument #1 to 'char' (invalid value)", kAsStock},
      {"return string.format('%100d', 1)", "error invalid format (width or precision too long)", kAsStock},
      {"return #string.format('%99.99f', 1e308)", "ok 409", kAsStock},
      {"return table.concat({}, ',', 1, 2^31 - 1)", "error invalid value (nil) at index 1 in table for 'concat'",
       kAsStock},
      {"local t = {} for i = 1, 100 do t[i] = i end table.sort(t, function() return true end)",
       "error invalid order function for sorting", kAsStock},
      {"return math.random(0)", "error bad argument #1 to 'random' (interval is empty)", kAsStock},
      {"return getfenv(2^31)", "error bad argument #1 to 'getfenv' (level must be non-negative)", kAsStock},
      {"return setfenv(2^31, {})", "error bad argument #1 to 'setfenv' (level must be non-negative)", kAsStock},
      {"return coroutine.resume(coroutine.running())", "error bad argument #1 to 'resume' (coroutine expected)",
       kAsStock},
      {"return coroutine.yield(1)", "error attempt to yield across metamethod/C-call boundary", kAsStock},
      {"local function f() coroutine.wrap(f)() end f()", "error "},
      {"local old = collectgarbage('setpause', -2^31) collectgarbage('setpause', old) return old > 0", "ok true",
       kAsStock},
      {"return collectgarbage('step', 2^40)", "ok "},
      {"return collectgarbage('bogus')", "error bad argument #1 to '", kAsStock},
      {"return os.getenv(('x'):rep(1e5))", "ok nil", kAsStock},
      {"return os.date('*t', 2^62)", "ok nil", kAsStock},
      {"return os.date('%c', 1e300)", "ok nil", kAsStock},
      {"return io.open('/nonexistent/x', 'r')", "ok nil", kAsStock},
      {"return io.read('*x')", "error bad argument #1 to 'read' (invalid format)", kAsStock},
      {"return loadstring(string.rep('(', 1e5))", "ok nil", kAsStock},
  };
  testsupport::StockLua stock;
  ASSERT_EQ("", stock.Run(kTryChunk));
  for (const auto& c : cases) {
    const std::string result = Try(c.chunk);
    if (c.asStock) {
      EXPECT_EQ(stock.Call("DebugLibraryTry", c.chunk), result) << c.chunk;
    }
    const std::string expected = c.result;
    // An error's message starts with the chunk's name and line.
    std::string shown = result;
    if (shown.compare(0, 6, "error ") == 0) {
      const std::size_t at = shown.find("]:1: ");
      if (at != std::string::npos) shown = "error " + shown.substr(at + 5);
    }
    EXPECT_EQ(expected, shown.substr(0, expected.size())) << c.chunk << "\n" << result;
  }
  EXPECT_EQ(0u, log.Count(">Error:<"));
  host.DoString("DebugLibraryTry = nil");
}

// sethook and gethook as in Lua 5.1, in the main thread and in coroutines:
// count, line, call, return and tail return events, gethook gives what was
// set, a hook belongs to its thread (a coroutine made while one is set runs
// none of it), and a hook that raises is the script's error where it raised.
TEST(DebugLibraryHooks, SetAndGetAsInLuaPerThread) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  EXPECT_TRUE(host.DoString(R"(
local function g() return 1 end
local function t() return g() end
-- Count.
local n = 0
debug.sethook(function(event, line) assert(event == 'count' and line == nil) n = n + 1 end, '', 10)
for i = 1, 1000 do end
debug.sethook()
assert(n > 50 and n < 1000, n)
-- What was set comes back; nothing once cleared.
local f = function() end
debug.sethook(f, 'crl', 7)
local h, m, c = debug.gethook()
debug.sethook()
assert(h == f and m == 'crl' and c == 7, tostring(h) .. m .. c)
local h2, m2, c2 = debug.gethook()
assert(h2 == nil and m2 == '' and c2 == 0)
-- Lines.
local lines = {}
debug.sethook(function(event, line) lines[#lines + 1] = event .. ' ' .. line end, 'l')
local here = debug.getinfo(1, 'l').currentline
local x = 1
debug.sethook()
assert(lines[#lines - 1] == 'line ' .. (here + 1) and lines[#lines] == 'line ' .. (here + 2), table.concat(lines, ','))
-- Calls and returns, a tail call's return and C functions.
local events = {}
debug.sethook(function(event) events[#events + 1] = event .. ':' .. debug.getinfo(2, 'S').what end, 'cr')
t()
local _ = type(1)
debug.sethook()
local seen = table.concat(events, ',')
assert(seen == 'return:C,call:Lua,call:Lua,return:Lua,tail return:Lua,call:C,return:C,call:C', seen)
-- A coroutine's own hook, set from outside; the main thread's is not its.
local co = coroutine.create(function() for i = 1, 100 do end coroutine.yield() for i = 1, 100 do end end)
local inside = 0
debug.sethook(co, function() inside = inside + 1 end, '', 1)
local hc, mc, cc = debug.gethook(co)
assert(type(hc) == 'function' and mc == '' and cc == 1 and debug.gethook() == nil)
coroutine.resume(co)
local first = inside
assert(first > 100, first)
coroutine.resume(co)
assert(inside > first + 100 and coroutine.status(co) == 'dead')
-- Set inside a coroutine for itself, through coroutine.wrap.
local own = 0
coroutine.wrap(function() debug.sethook(function() own = own + 1 end, '', 1) for i = 1, 10 do end debug.sethook() end)()
assert(own > 10 and debug.gethook() == nil, own)
-- A coroutine made while the main thread's hook is set runs none of it.
local outer = 0
debug.sethook(function() outer = outer + 1 end, '', 1)
local co2 = coroutine.create(function() for i = 1, 1000 do end end)
local before = outer
coroutine.resume(co2)
local after = outer
debug.sethook()
assert(after - before < 50, after - before)
assert(debug.gethook(co2) == nil)
HooksOk = true
)"));
  EXPECT_EQ(0u, log.Count(">Error:<")) << log.Text();
  // A hook that raises: the script's error, named where the hook raised.
  EXPECT_FALSE(
      host.DoString("debug.sethook(function() debug.sethook() error('hook boom') end, '', 1)\n"
                    "for i = 1, 10 do end"));
  EXPECT_EQ(1u, log.Count(">Error:<"));
  EXPECT_EQ(1u, log.Count("]:1: hook boom")) << log.Text();
  // In a coroutine: its resume gives the error.
  EXPECT_TRUE(
      host.DoString("local co = coroutine.create(function() for i = 1, 10 do end end)\n"
                    "debug.sethook(co, function(e, line) error('in the coroutine at ' .. line) end, 'l')\n"
                    "local ok, m = coroutine.resume(co) assert(not ok and m:find('in the coroutine at 1$'), m)"));
  EXPECT_TRUE(host.DoString("assert(HooksOk and debug.gethook() == nil) HooksOk = nil"));
}

// A call hook sees the calls and returns Lua 5.1 gives for the same script:
// the engine's forms of the library's functions make no call of their own on
// the way. Before, newproxy and rawset on a proxy's stand-in metatable called
// the library's own, or the stand-in's setter, with lua_call, a field read or
// set through the stand-in was a call of its metamethod, and coroutine.wrap
// and resume called Lua's own: one unnamed C call and return more than Lua
// gives, for each.
TEST(DebugLibraryHooks, CallEventsAreLuasOwn) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  const char kHookEvents[] = R"(
function HookEvents(chunk)
  local f = assert(loadstring(chunk))
  local events = {}
  debug.sethook(function(event)
    local info = debug.getinfo(2, 'Sn')
    events[#events + 1] = event .. ' ' .. info.what .. ' ' .. tostring(info.name)
  end, 'cr')
  f()
  debug.sethook()
  return #events .. ': ' .. table.concat(events, ', ')
end
)";
  testsupport::StockLua stock;
  ASSERT_EQ("", stock.Run(kHookEvents));
  ASSERT_TRUE(host.DoString(kHookEvents));
  const char* chunks[] = {
      "newproxy(true)",
      "newproxy(false)",
      "newproxy()",
      "local p = newproxy(true) local q = newproxy(p)",
      "local p = newproxy(true) pcall(newproxy, {})",
      "local mt = getmetatable(newproxy(true)) rawset(mt, 'x', 1) local x = rawget(mt, 'x')",
      "local mt = getmetatable(newproxy(true)) rawset(mt, '__gc', print) rawset(mt, '__gc', nil)",
      "local t = {} rawset(t, 1, 2) local x = rawget(t, 1)",
      "local n = collectgarbage('count')",
      "local a, b = string.find('abc', 'b')",
      "local a, b = string.find('abc', 'b', 1, true)",
      "local a = ('abc'):match('(b)')",
      "local s = ('abc'):gsub('%w', function(c) return c:upper() end)",
      "local s = ('abc'):gsub('%w', {a = 1})",
      "for w in ('a b'):gmatch('%a') do end",
      "local x = table.remove({1, 2}, 0) table.remove({1, 2}, 1)",
      "table.insert({}, 1, 2) table.insert({}, 2)",
      "local a, b = unpack({1, 2})",
      "local s = string.rep('ab', 40000) .. string.rep('x', 3)",
      "debug.setmetatable({}, {}) local mt = debug.getmetatable({})",
      "pcall(error, 'x')",
      "local mt = getmetatable(newproxy(true)) mt.__gc = type local g = mt.__gc mt.x = 1 mt.__gc = nil",
      "coroutine.wrap(function() end)()",
      "local co = coroutine.create(function() end) coroutine.resume(co)",
      "local ok = pcall(coroutine.wrap(function() error('x') end))",
      "local ok = pcall(coroutine.resume, 5)",
      "local f = loadstring('return 1') f()",
      "table.sort({3, 2, 1}, function(a, b) return a < b end)",
      "local x = setmetatable({}, {__index = function() return 1 end}).x",
      "xpcall(function() error('x') end, function(m) return m end)",
      "xpcall(error, type)",
      "xpcall(function() return 1 end, error)",
      "xpcall(function() xpcall(error, function(m) return m end) end, type)",
  };
  for (const char* chunk : chunks) {
    EXPECT_EQ(stock.Call("HookEvents", chunk), host.CallFunction<std::string>("HookEvents", chunk)) << chunk;
  }
  host.DoString("HookEvents = nil");
  EXPECT_EQ(0u, log.Count(">Error:<")) << log.Text();
}

// Inside a message handler given to xpcall, the levels the debug library
// reads are Lua's own: the handler at level 1, the function that raised at
// level 2 (Lua calls the handler from there), and a traceback of as many
// lines, compared with stock Lua's. Before, the engine's xpcall put the
// script's handler inside a guard, a C function: one more level ("[C]: ?"
// in the traceback, 'C' at level 2) and one more call a hook saw.
TEST(DebugLibraryHooks, AnXpcallHandlersLevelsAreLuasOwn) {
  CScriptHost& host = CScriptHost::Instance();
  EXPECT_TRUE(script::ScriptHandlersListed());
  const char kLevels[] = R"(
function HandlerLevels(raise, depth)
  local seen
  local function handler(m)
    local levels = {}
    for level = 1, depth do
      local info = debug.getinfo(level, 'Sln')
      levels[#levels + 1] = info and (info.what .. ' ' .. tostring(info.name) .. ' ' .. info.currentline) or 'none'
    end
    local _, lines = debug.traceback('t'):gsub('\n', '')
    seen = table.concat(levels, ', ') .. ' / ' .. lines .. ' traceback lines'
    return m
  end
  local raisers = {
    error = function() error('x') end,
    index = function() local t = nil return t.x end,
    call = function() local f = nil f() end,
    c = function() return ('x'):rep() end,
  }
  xpcall(raisers[raise], handler)
  return seen
end
)";
  testsupport::StockLua stock;
  ASSERT_EQ("", stock.Run(kLevels));
  ASSERT_TRUE(host.DoString(kLevels));
  for (const char* raise : {"error", "index", "call", "c"}) {
    SCOPED_TRACE(raise);
    const std::string expected = stock.Call("HandlerLevels", std::string(raise), 6.0);
    EXPECT_EQ(expected, host.CallFunction<std::string>("HandlerLevels", std::string(raise), 6)) << expected;
  }
  host.DoString("HandlerLevels = nil");
}

// A hook runs only where script code may run: not in the engine's message
// handler (its call and return, and the traceback it takes), nor inside a
// finalizer note of the collector. Before, with Lua's hooks, a hook that
// raised there turned the engine's report of an error into "error in error
// handling" and lost it.
TEST(DebugLibraryHooks, NoHookRunsInTheEnginesOwnSteps) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  ASSERT_TRUE(host.DoString(R"(
function HookedFails() error('the script failed') end
function SetRaisingHook()
  Calls = {}
  debug.sethook(function(event)
    local what, name = debug.getinfo(2, 'S').what, debug.getinfo(2, 'n').name
    Calls[#Calls + 1] = event .. ':' .. what .. ':' .. tostring(name)
    if what == 'C' and name ~= 'error' and name ~= 'sethook' then error('a hook ran in ' .. tostring(name)) end
  end, 'cr')
end
)"));
  host.DoString("SetRaisingHook() HookedFails()");
  host.CallFunction("SetRaisingHook");
  host.CallFunction("HookedFails");
  EXPECT_EQ(2u, log.Count("the script failed")) << log.Text();
  EXPECT_EQ(0u, log.Count("a hook ran in")) << log.Text();
  EXPECT_EQ(0u, log.Count("error in error handling")) << log.Text();
  ASSERT_TRUE(host.DoString("debug.sethook() function RecordedCalls() return table.concat(Calls, ',') end"));
  // (The first sethook's call is seen by the hook the chunk above left.)
  EXPECT_EQ("call:C:sethook,return:C:sethook,return:Lua:nil,call:Lua:nil,call:C:error,call:main:nil,call:C:sethook",
            host.CallFunction<std::string>("RecordedCalls"));
  // The collector's note of a finalizer is a C function called from inside
  // an allocation: Lua runs no hook there.
  ASSERT_TRUE(host.DoString(R"(
function CountUnnamedCalls(withProxy)
  local p = withProxy and newproxy(true)
  if p then getmetatable(p).__gc = function() end end
  p = nil
  local n = 0
  debug.sethook(function()
    if debug.getinfo(2, 'S').what == 'C' and debug.getinfo(2, 'n').name == nil then n = n + 1 end
  end, 'c')
  collectgarbage()
  debug.sethook()
  return n
end
)"));
  EXPECT_EQ(host.CallFunction<int>("CountUnnamedCalls", false), host.CallFunction<int>("CountUnnamedCalls", true));
  host.DoString("HookedFails, SetRaisingHook, RecordedCalls, CountUnnamedCalls, Calls = nil");
}
