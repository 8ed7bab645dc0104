-- The level "Dock": a crate (a task object) and a lamp, 60 x 18 each with the
-- hot spot in the middle. Presses that reach the level are counted and logged,
-- and so are the objects the mouse comes over; its updates are counted.
local PICTURE = "data\\Texture\\Common\\area.png"

local Methods = {}
local Level = { __index = function(self, key) return Methods[key] or function() end end }
local presses = 0

function Dock(name)
  local self = setmetatable({ name = name }, Level)
  for _, o in ipairs({ { "crate", 300, 300 }, { "lamp", 600, 400 } }) do
    local picture = CreateAnimation(PICTURE, 0, 0, 60, 18, 1, 0)
    picture:SetHotSpot(30, 9)
    play_field:CreateObject(o[1], picture, o[2], o[3], 0.5, 0, 1, 1)
  end
  local task = CTask("")
  task:AddObject("crate")
  play_field:GetLevelScreen():AddTask(task)
  return self
end

function Methods:OnObjectMouseDown(object, button)
  presses = presses + 1
  Log("level: pressed " .. object:GetName() .. " (" .. presses .. ")")
end

updates = 0
function Methods:OnDefaultUpdate(dt) updates = updates + 1 end

function Methods:OnDefaultObjectMouseEnter(object) Log("level: mouse over " .. object:GetName()) end

function Tick() Log("level: tick, " .. updates - UPDATES_FROM .. " updates") end
