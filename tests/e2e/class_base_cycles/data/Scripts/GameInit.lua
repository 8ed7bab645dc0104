-- Classes a script declares, each given as a base a class based on it: the
-- stage-2 call of `class 'A'` given the new A itself, and the stage-2 function
-- kept and called once classes based on its class exist (two classes, three,
-- and a class based on an engine class). Each is refused with a script error
-- where the base is added, and every class goes on working: objects made,
-- methods called, a wrong argument named, the scripting reference's view of
-- the classes. A base that makes no cycle is taken as before. Before, the
-- base was added, and the first walk over the bases of such a class (a wrong
-- argument's error, luabind's casts) went round the cycle for good.
function InitResources() end

-- An error without the script's line in front.
function Said(err)
  return (tostring(err):gsub("^[^:]*:%d+: ", ""))
end

local function Try(what, f)
  local ok, err = pcall(f)
  Log(what .. ": " .. (ok and "taken" or Said(err)))
end

function Declare()
  Try("itself", function() class 'A' (A) end)
  local g = class 'G'
  Try("itself, kept", function() g(G) end)
  local b = class 'B'
  class 'C' (B)
  Try("two", function() b(C) end)
  local d = class 'D'
  class 'E' (D)
  class 'F' (E)
  Try("three", function() d(F) end)
  local p = class 'P'
  p(Sprite)
  class 'Q' (P)
  Try("an engine class's", function() p(Q) end)
  local h = class 'H'
  class 'I'
  Try("no cycle", function() h(I) end)
  -- Not a class at all: luabind's own error.
  local j = class 'J'
  Try("no class", function() j({}) end)
end

local NAMES = {"A", "G", "B", "C", "D", "E", "F", "H", "I"}

function Use()
  Declare()
  for _, name in ipairs(NAMES) do
    local c = _G[name]
    c.__init = function(self) self.v = name end
    c.Get = function(self) return self.v end
  end
  function P:__init() Sprite.__init(self) end
  function Q:__init() Sprite.__init(self) end
  local results = {}
  for _, name in ipairs(NAMES) do
    local ok, o = pcall(function() return _G[name]():Get() end)
    results[#results + 1] = ok and o or Said(o)
  end
  Log("made: " .. table.concat(results, " "))
  local q = Q()
  q:SetHotSpot(1, 2)
  Log("engine part: " .. tostring(q:GetTextureRect() ~= nil))
  -- A wrong argument names what it got, walking the classes' bases.
  local ok, err = pcall(function() return Vector(1, 2) + q end)
  Log("wrong argument: " .. Said(err))
  ok, err = pcall(function() return Vector(1, 2) + C() end)
  Log("wrong argument: " .. Said(err))
  ok, err = pcall(TestSpritePoint, q, 0, 0)
  Log("no form: " .. tostring(Said(err):find("no form of it takes (Q, number, number)", 1, true) ~= nil))
end

function StartApplication()
  GM:SetCurrentScreen(CreateScreen())
  Use()
end
