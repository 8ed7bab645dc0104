-- Lua's library functions that the engine gives in forms of its own (the
-- pattern functions, table.remove, debug.setmetatable and getmetatable,
-- newproxy under a call hook), each used in every form a game's script uses it:
-- the library's table, a string's method, a copy kept before, from a start-up
-- function, a timed chunk, a coroutine, a frame's chunk and a callback. Each
-- gives what Lua 5.1 gives; a pattern too deep for the matcher is the script's
-- error, caught by its pcall or reported as an Error row with its line, and the
-- game goes on.
local find, match, gmatch, gsub, remove = string.find, string.match, string.gmatch, string.gsub, table.remove

local function indexOf(list, x)
  for i, v in ipairs(list) do
    if v == x then return i end
  end
  return 0
end

function Check(where)
  -- Patterns: the library's table, methods, copies.
  local key, value = ("colour = red"):match("^(%w+)%s*=%s*(%w+)$")
  assert(key == "colour" and value == "red", "match")
  assert(string.find("a.b", ".", 1, true) == 2 and find("hello", "l+") == 3, "find")
  local words = {}
  for w in ("one two  three"):gmatch("%a+") do words[#words + 1] = w end
  for a, b in gmatch("k=v", "(%w)=(%w)") do words[#words + 1] = a .. b end
  assert(table.concat(words, ",") == "one,two,three,kv", table.concat(words, ","))
  assert(gsub("a b", "%w", {a = "A"}) == "A b", "gsub with a table")
  assert(("abc"):gsub("%w", function(c) return c:upper() end) == "ABC", "gsub with a function")
  for w in string.gfind("x y", "%a") do words[#words + 1] = w end
  assert(words[#words] == "y" and string.gfind == string.gmatch, "gfind")
  assert(string.gsub("hello world", "(o)", "[%1]") == "hell[o] w[o]rld", "gsub with a text")
  assert(match("THE (quick) fox", "%f[%a]%l+") == "quick", "frontier")
  -- Long patterns on short subjects match as in Lua 5.1.
  assert(("aaa"):find(string.rep("a?", 250)) == 1, "250 optional items")
  assert(select(2, ("aaa"):gsub(string.rep("a*", 201), "")) == 2, "201 repeated items")
  -- A chain of matched items past the matcher's depth: the script's error.
  local ok, e = pcall(string.find, ("a"):rep(300), ("a?"):rep(300))
  assert(not ok and e:find("pattern too complex"), tostring(e))
  -- table.remove at positions Lua removes nothing at; the removal idiom.
  local list = {"x", "y", "z"}
  assert(remove(list, indexOf(list, "w")) == nil and #list == 3, "nothing found, nothing removed")
  assert(table.remove(list, indexOf(list, "y")) == "y" and table.concat(list) == "xz", "removed")
  assert(table.remove(list, -1) == nil and table.remove({}, 0) == nil and #list == 2, "below 1")
  assert(not pcall(table.remove, list, 2^32 + 1) and #list == 2, "past the int range")
  -- A table's protected metatable is the script's own.
  local t = setmetatable({}, {__metatable = "locked"})
  assert(getmetatable(t) == "locked" and type(debug.getmetatable(t)) == "table", "getmetatable")
  assert(debug.setmetatable(t, {__index = {x = 5}}) and t.x == 5, "setmetatable over a protection")
  assert(not pcall(debug.setmetatable, newproxy(true), {}), "a userdata's metatable")
  -- A call hook sees newproxy, getmetatable twice and sethook, as in Lua: no
  -- call for the proxy's making or for the fields set through its metatable.
  local calls = 0
  debug.sethook(function() calls = calls + 1 end, "c")
  local p = newproxy(true)
  getmetatable(p).__gc = function() end
  getmetatable(p).__gc = nil
  debug.sethook()
  assert(calls == 4, "call events: " .. calls)
  Log("library forms: " .. where)
end

function InitResources() end

function StartApplication()
  Check("start")
  GTimerDoString("Check('timed chunk')", 0.05)
  -- Unprotected: an Error row naming this line, and the game goes on.
  GTimerDoString("string.find(('a'):rep(1000), ('a?'):rep(1000))", 0.1)
  coroutine.wrap(function() Check("coroutine") end)()
  local co = coroutine.create(function() Check("resumed coroutine") end)
  assert(coroutine.resume(co))
end
