-- A script that looks for the engine's internal C functions (luabind's
-- constructor dispatcher and metamethods, the engine's operators, a binding's
-- iterator) by every route the debug library offered, and calls whatever it
-- finds with values those functions do not expect: a file handle, a proxy, a
-- proxy whose metatable carries the function (as luabind's marker of its
-- objects), nothing. Before, the first such call ended the game (a
-- segmentation fault in luabind's object_rep or the constructor dispatcher).
-- Now no route hands out such a function, and the readers scripts keep still
-- read what a debugging script wants: files, lines, names, Lua functions,
-- named locals, upvalues, tracebacks.
function InitResources() end
function GetLevelResourcePath(name) return "data/Texture" end
function StartApplication() load_level("Cove", "data\\Scripts\\Levels\\Cove.lua") end

-- Every function reachable without the debug library: not internal.
local known = {}
local function walk(t, seen)
  if seen[t] then return end
  seen[t] = true
  for _, v in pairs(t) do
    if type(v) == "function" then
      known[v] = true
    elseif type(v) == "table" then
      walk(v, seen)
    end
  end
end
walk(_G, {})
walk(getmetatable(""), {})
-- The file handles' metatable is seen through a stand-in (a userdata, which
-- pairs refuses): the io library's methods by name.
local fileMeta = getmetatable(io.stdout)
for _, name in ipairs({"close", "flush", "lines", "read", "seek", "setvbuf", "write", "__gc", "__tostring"}) do
  known[fileMeta[name]] = true
end

local function isC(f)
  local info = debug.getinfo(f, "S")
  return info ~= nil and info.what == "C"
end

-- What the routes handed out that a script could not reach otherwise.
local found, foundCount, routes = {}, 0, {}
local function take(route, v, depth)
  routes[route] = true
  depth = depth or 0
  if type(v) == "function" then
    if isC(v) and not known[v] and not found[v] then
      found[v] = route
      foundCount = foundCount + 1
    end
  elseif type(v) == "table" and depth < 2 then
    for _, w in pairs(v) do take(route, w, depth + 1) end
  elseif type(v) == "userdata" and depth < 2 then
    local mt = getmetatable(v)
    if type(mt) == "table" then take(route, mt, depth + 1) end
  end
end

-- Every level's function and locals, and the environment of each level, as
-- seen from where this runs.
local function readLevels(route)
  for level = 1, 40 do
    local info = debug.getinfo(level, "f")
    if not info then break end
    take(route .. " getinfo", info.func)
    for n = 1, 40 do
      local name, value = debug.getlocal(level, n)
      if not name then break end
      take(route .. " getlocal", value)
    end
    local ok, env = pcall(getfenv, level)
    if ok then take(route .. " getfenv", env) end
  end
end

class "Probed" (Sprite)
function Probed:__init()
  Sprite.__init(self)
  readLevels("in a Lua class's __init")
end

function Probe()
  local e = CreateSpriteEntity()
  -- From inside a constructor, a sort comparator, a message handler, a
  -- metamethod, tostring and a coroutine.
  Probed()
  table.sort({ 3, 1, 2 }, function(a, b) readLevels("in a comparator") return a < b end)
  xpcall(function() error("x") end, function(m) readLevels("in a message handler") return m end)
  local _ = setmetatable({}, { __index = function() readLevels("in __index") end }).x
  tostring(setmetatable({}, { __tostring = function() readLevels("in __tostring") return "" end }))
  local co = coroutine.create(function() readLevels("in a coroutine") coroutine.yield() end)
  coroutine.resume(co)
  for level = 0, 5 do
    local info = debug.getinfo(co, level, "f")
    if info then take("a suspended coroutine", info.func) end
    for n = 1, info and 10 or 0 do
      local name, value = debug.getlocal(co, level, n)
      if name then take("a suspended coroutine", value) end
    end
  end
  -- The hidden iterator of a binding's generic for.
  for object in play_field:GetObjects() do
    for n = 1, 20 do
      local name, value = debug.getlocal(1, n)
      if name then take("a binding's for loop", value) end
    end
  end
  -- A hook sees every function called, the engine's own among them.
  routes["a hook"] = true
  if debug.sethook then
    debug.sethook(function()
      take("a hook", debug.getinfo(2, "f").func)
      for n = 1, 10 do
        local name, value = debug.getlocal(2, n)
        if name then take("a hook", value) end
      end
    end, "cr")
    local made = Probed()
    e:SetXY(1, 2)
    local _ = tostring(e) .. tostring(e == made)
    debug.sethook()
  end
  -- The upvalues and environments of everything found so far and of every
  -- reachable C function.
  routes["getupvalue"] = true
  local all = {}
  for f in pairs(found) do all[#all + 1] = f end
  for f in pairs(known) do all[#all + 1] = f end
  for _, f in ipairs(all) do
    for n = 1, 8 do
      local name, value = debug.getupvalue(f, n)
      if name then take("getupvalue", value) end
    end
    take("getfenv of a function", getfenv(f))
    if debug.getfenv then take("debug.getfenv", debug.getfenv(f)) end
  end
  routes["debug.getfenv"] = true
  if debug.getfenv then
    for _, v in ipairs({ e, Probed(), Sprite(), Sprite, Vector(1, 2), io.stdout, newproxy(true) }) do
      take("debug.getfenv", debug.getfenv(v))
    end
  end

  -- Each thing found, called with what it does not expect.
  local calls = 0
  local function hostile(f)
    local p = newproxy(true)
    local dressed = newproxy(true)
    local mt = getmetatable(dressed)
    mt[1], mt.__index, mt.__call = f, f, f
    local tries = {
      function() return f(io.stdout) end,
      function() return f(p) end,
      function() return f() end,
      function() return f(io.stdout, "x", 1) end,
      function() return f({}, {}) end,
      function() return f(CreateSpriteEntity(), io.stdout) end,
      function() return f(Sprite, io.stdout) end,
      function() return f(p, "GetX") end,
      function() return e:AttachTo(dressed) end,
      function() return e.SetXY(dressed, 1, 2) end,
      function() return dressed:GetX() end,
      function() return tostring(dressed) .. tostring(dressed == e) end,
    }
    for _, try in ipairs(tries) do
      calls = calls + 1
      pcall(try)
    end
  end
  local count = 0
  for _ in pairs(routes) do count = count + 1 end
  for f, route in pairs(found) do Log("handed out by " .. route) end
  local names = {} for r in pairs(routes) do names[#names + 1] = r end table.sort(names) Log("routes: " .. table.concat(names, "; "))
  for f in pairs(found) do hostile(f) end
  Log("routes tried: " .. count .. ", internal values handed out: " .. foundCount .. ", hostile calls made: " .. calls)
  Log("debug: " .. DebugFields())
  Log("readers: " .. Readers())
  Log("changers: " .. Changers(e))
  Log("hooks: " .. Hooks(e))
end

-- What changes values, tried on the engine's objects, classes and functions
-- and on Lua's library functions, whose state they read unchecked (io.write
-- its default output from its environment, table.sort its table from its
-- frame, luabind's dispatcher its class): each is refused, and the engine and
-- the library work on.
function Changers(e)
  local accepted, tries = 0, 0
  local function try(f, ...)
    tries = tries + 1
    local ok, r = pcall(f, ...)
    if ok and r ~= nil then accepted = accepted + 1 Log("accepted: " .. tries) end
  end
  local values = { e, Sprite, Sprite(), Vector(1, 2), Probed(), io.stdout, newproxy(true), newproxy(false) }
  for _, v in ipairs(values) do
    try(debug.setmetatable, v, {})
    try(debug.setmetatable, v, nil)
    try(debug.setfenv, v, {})
    try(debug.getfenv, v)
  end
  for _, f in ipairs({ io.write, io.lines, print, table.sort, e.SetXY, CreateSpriteEntity, tostring }) do
    try(debug.setfenv, f, {})
    try(debug.getfenv, f)
    try(debug.setupvalue, f, 1, {})
  end
  -- A C function's frame, seen from inside: sort's table, luabind's
  -- constructor dispatcher's class and arguments (level 4 from setlocal:
  -- pcall, try, the Lua function, the C function).
  table.sort({ 3, 1, 2 }, function(a, b)
    for n = 1, 4 do try(debug.setlocal, 4, n, "x") end
    return a < b
  end)
  class "Changed" (Sprite)
  function Changed:__init()
    Sprite.__init(self)
    for n = 1, 4 do try(debug.setlocal, 4, n, io.stdout) end
  end
  Changed()
  -- Options that made Lua read a stack value as a function.
  for _, option in ipairs({ ">S", ">L", ">f", ">u", ">n" }) do
    try(debug.getinfo, 1, option)
    try(debug.getinfo, coroutine.create(function() end), 0, option)
  end
  -- The engine and the library work on.
  e:SetXY(3, 4)
  local t = { 3, 1, 2 } table.sort(t)
  local works = e:GetX() == 3 and io.write("") ~= nil and t[1] == 1 and tostring(Sprite()) ~= nil
    and Vector(1, 2).x == 1
  return "tries " .. tries .. ", accepted " .. accepted .. ", the engine " .. (works and "works" or "broke")
end

-- A script's hooks, in the main thread and a coroutine, while it calls the
-- engine: they see the events Lua gives and nothing of the engine's internals.
function Hooks(e)
  local counts, lines = 0, 0
  debug.sethook(function(event, line)
    if event == "count" then counts = counts + 1 else lines = lines + 1 end
  end, "l", 5)
  for i = 1, 20 do e:SetXY(i, i) end
  local h, mask, count = debug.gethook()
  debug.sethook()
  local inside = 0
  local co = coroutine.create(function() for i = 1, 20 do e:GetX() end end)
  debug.sethook(co, function() inside = inside + 1 end, "", 1)
  coroutine.resume(co)
  local ok = counts > 0 and lines > 0 and type(h) == "function" and mask == "l" and count == 5
    and inside > 20 and debug.gethook() == nil
  return ok and "ok" or ("failed: " .. counts .. " " .. lines .. " " .. tostring(mask) .. " " .. inside)
end

function DebugFields()
  local names = {}
  for name in pairs(debug) do names[#names + 1] = name end
  table.sort(names)
  return table.concat(names, " ")
end

-- What a debugging script reads still reads as in Lua.
local upvalue = 7
local function Sample(a, b)
  local c = a + b + upvalue
  return debug.getinfo(1, "f").func, debug.getinfo(1, "nSlL"), debug.getlocal(1, 3)
end

function Readers()
  local problems = {}
  local function check(what, ok) if not ok then problems[#problems + 1] = what end end
  local fn, info, localName, localValue = Sample(1, 2)
  check("func of a Lua level", fn == Sample)
  check("source", info.source == "@data/Scripts/GameInit.lua" and info.short_src == "data/Scripts/GameInit.lua")
  check("lines", info.currentline == info.linedefined + 2 and info.lastlinedefined == info.linedefined + 3)
  check("what", info.what == "Lua")
  check("name", info.name == "Sample" and info.namewhat == "upvalue")
  check("active lines", type(info.activelines) == "table" and info.activelines[info.currentline] == true)
  check("a named local", localName == "c" and localValue == 10)
  check("a local out of range", debug.getlocal(1, 200) == nil)
  local byFunction = debug.getinfo(Sample)
  check("getinfo of a Lua function", byFunction.func == Sample and byFunction.nups == 1 and byFunction.linedefined == info.linedefined)
  local ofC = debug.getinfo(print, "Sf")
  check("getinfo of a C function", ofC.what == "C" and ofC.func == nil)
  check("a level out of range", debug.getinfo(500) == nil)
  check("a wrong argument", not pcall(debug.getinfo, "x") and not pcall(debug.getinfo, 1, "?"))
  local name, value = debug.getupvalue(Sample, 1)
  check("an upvalue", name == "upvalue" and value == 7)
  check("a C function's upvalue", debug.getupvalue(pcall, 1) == nil)
  local here = debug.getinfo(1, "l").currentline
  local co = coroutine.create(function() local inside = 5 coroutine.yield() end)
  coroutine.resume(co)
  check("a coroutine's level", debug.getinfo(co, 1, "l").currentline == here + 1)
  local cname, cvalue = debug.getlocal(co, 1, 1)
  check("a coroutine's local", cname == "inside" and cvalue == 5)
  local trace, line = debug.traceback("message", 1), debug.getinfo(1, "l").currentline
  check("traceback", trace:find("^message\nstack traceback:\n") and trace:find("GameInit.lua:" .. line) ~= nil)
  return #problems == 0 and "ok" or "failed: " .. table.concat(problems, ", ")
end
