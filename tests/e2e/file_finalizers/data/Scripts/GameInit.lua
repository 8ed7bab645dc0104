function InitResources() end
function StartApplication() end

local fileMeta = getmetatable(io.stdout)
local ran = {}

class 'Made'
function Made:__init() end

-- Files let go at once, their finalizer doing engine work: the collection
-- that finds them runs none of it, the next frame's start does, with each
-- file still open.
function Drop()
  fileMeta.__gc = function(f)
    ran[#ran + 1] = io.type(f)
    local sprite = CreateSpriteEntity()
    sprite:SetXY(10, 10)
    GM:SetCurrentScreen(CreateScreen())
  end
  for i = 1, 3 do local f = io.open("data/Scripts/GameInit.lua") end
  collectgarbage("collect")
  collectgarbage("collect")
  Log("ran during the collection: " .. #ran)
end

function Report()
  Log("ran by the next frame: " .. table.concat(ran, ","))
end

-- Files let go every frame by a screen's update, whose finalizer fails: the
-- collector finds them inside the engine's own steps as often as inside
-- scripts.
class 'Churn'
function Churn:__init(name, screen) end
function Churn:OnDefaultUpdate(dt)
  for i = 1, 200 do io.open("data/Scripts/GameInit.lua") end
  local garbage = {}  -- enough to finish a collection every few frames
  for i = 1, 4000 do garbage[i] = {i} end
end
function Churn:OnDefaultGainFocus() end
function Churn:OnDefaultLostFocus() end
function Churn:OnDefaultBeforeDestroy() end
function Churn:OnDefaultDestroy() end

function ChurnFailing()
  fileMeta.__gc = function() error("a file finalizer failed") end
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/GameInit.lua", "Churn"))
end

-- At the end of the game: the standard files and one kept open get the
-- finalizer, which writes a row and makes a sprite and a Lua class's object.
function AtTheEnd()
  GM:SetCurrentScreen(CreateScreen())
  Kept = io.open("data/Scripts/GameInit.lua")
  local names = {[io.stdin] = "stdin", [io.stdout] = "stdout", [io.stderr] = "stderr", [Kept] = "a kept file"}
  fileMeta.__gc = function(f)
    if names[f] then
      Sprite()
      Made()
      Log("finalized at the end: " .. names[f] .. " (" .. io.type(f) .. ")")
    end
  end
end
