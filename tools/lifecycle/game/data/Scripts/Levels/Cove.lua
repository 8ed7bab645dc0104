-- A level with two objects and a task; every callback answers nothing.
local Logic = setmetatable({}, { __index = function() return function() return 0.1 end end })
function Logic:IsAllTaskObjectsFound() return false end
local Methods = {}
local Level = { __index = function(self, key) return Methods[key] or function() end end }
function Methods:GetAdditionalLogic() return Logic end
function Cove(name)
  for i, n in ipairs({ "shell", "star" }) do
    play_field:CreateObject(n, CreateAnimation("data\\Texture\\lantern.png", 0, 0, 64, 96, 1, 0), 200 * i, 300, 0.5, 0, 1, 1)
  end
  local task = CTask("")
  task:AddObject("shell")
  play_field:GetLevelScreen():AddTask(task)
  return setmetatable({}, Level)
end
