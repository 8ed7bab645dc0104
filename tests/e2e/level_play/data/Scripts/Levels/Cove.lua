-- The level "Cove": a shell and a star to find, a rock that is no task object.
local PICTURE = "data\\Texture\\white.png"
local FLIGHTS = { shell = 1, star = 2 }
local SLOTS = { shell = 900, star = 960 }

local Logic = {}
function Logic:CreateFlyAnim(object)
  object:SetXY(SLOTS[object:GetName()], 700)
  return FLIGHTS[object:GetName()]
end
function Logic:IsAllTaskObjectsFound(object)
  for task in self.level:GetTasks() do
    if task:GetNumberOfObjects() > 0 then return false end
  end
  return true
end
function Logic:OnLastItemFound(name) Log("level: last item " .. name) end
function Logic:OnObjectReachPanel(object) Log("level: reach " .. object:GetName()) end

local Methods = {}
-- The play field's other callbacks do nothing.
local Level = { __index = function(self, key) return Methods[key] or function() end end }

-- The class function: the level's script object.
function Cove(name)
  local self = setmetatable({ name = name }, Level)
  local level = play_field:GetLevelScreen()
  Logic.level = level
  for _, entry in ipairs({ { "shell", 200 }, { "star", 400 }, { "rock", 600 } }) do
    play_field:CreateObject(entry[1], CreateAnimation(PICTURE, 0, 0, 64, 64, 1, 0), entry[2], 300, 0.5, 0, 1, 1)
  end
  local task = CTask("")
  task:AddObject("shell")
  task:AddObject("star")
  level:AddTask(task)
  return self
end
function Methods:GetAdditionalLogic() return Logic end
function Methods:OnDefaultLoaded() Log("level: loaded " .. self.name .. ", tasks " .. play_field:GetLevelScreen():GetNTasks()) end
function Methods:OnObjectMouseDown(object, button)
  local level = play_field:GetLevelScreen()
  if level:IsTaskObject(object:GetName()) then
    Log("level: found " .. object:GetName())
    play_field:OnObjectFound(object)
  else
    Log("level: no task object " .. object:GetName())
  end
end
-- The star's find calls this first, and the level finds the star again from
-- here, once: the inner find is the one taken, the outer one is ignored.
local starFoundAgain = false
function Methods:OnDefaultObjectMouseLeave(object)
  if object:GetName() == "star" and not starFoundAgain then
    starFoundAgain = true
    play_field:OnObjectFound(object)
  end
end
local finds = 0
function Methods:OnDefaultObjectFound(object)
  finds = finds + 1
  Log("level: finds " .. finds .. ", the last " .. object:GetName())
end
function Methods:OnDefaultObjectReachPanel(object) Log("level: default reach " .. object:GetName()) end
function Methods:OnDefaultAllItemsFound()
  Log("level: all items found")
  play_field:GetLevelScreen():DestroySelf()
end
function Methods:OnDefaultDestroy() Log("level: destroyed") end
