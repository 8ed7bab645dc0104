function InitResources() end

ran = {}
local function note(what) return function() ran[#ran + 1] = what end end

-- Proxies of each kind, let go at once; the collection that finds them runs
-- none of their finalizers.
function Drop()
  local p = newproxy(true)
  getmetatable(p).__gc = note("first")
  getmetatable(p).__gc = note("set again")  -- the field is set a second time
  local q = newproxy(true)
  rawset(getmetatable(q), "__gc", note("rawset"))
  local r = newproxy(q)  -- shares q's metatable
  local s = newproxy(true)
  getmetatable(s).__gc = function()
    -- Engine work from a finalizer: it runs where that is safe.
    local sprite = CreateSpriteEntity()
    sprite:SetXY(10, 10)
    GM:SetCurrentScreen(CreateScreen())
    ran[#ran + 1] = "engine work"
  end
  local t = newproxy(true)
  getmetatable(t).__gc = 42
  local u = newproxy(true)
  getmetatable(u).__gc = function() error("boom from a finalizer") end
  assert(getmetatable(p).__gc ~= nil and rawget(getmetatable(q), "__gc") ~= nil)
  p, q, r, s, t, u = nil
  collectgarbage("collect")
  collectgarbage("collect")
  Log("ran during the collection: " .. #ran)
end

function Report()
  table.sort(ran)
  Log("ran by the next frame: " .. table.concat(ran, ","))
end

-- Garbage every frame whose finalizers fail: the collector finds it inside
-- the engine's own steps as often as inside scripts.
class 'Churn'
function Churn:__init(name, screen) end
function Churn:OnDefaultUpdate(dt)
  for i = 1, 200 do
    local p = newproxy(true)
    getmetatable(p).__gc = function() error("churned") end
  end
end
function Churn:OnDefaultGainFocus() end
function Churn:OnDefaultLostFocus() end
function Churn:OnDefaultBeforeDestroy() end
function Churn:OnDefaultDestroy() end

function StartApplication()
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/GameInit.lua", "Churn"))
end

function ChurnAgain()
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/GameInit.lua", "Churn"))
end
