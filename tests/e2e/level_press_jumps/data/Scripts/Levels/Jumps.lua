-- The level: a shell at (400, 300) and a crab at (100, 600), under the
-- panel's board.
local Methods = {}
local Level = { __index = function(self, key) return Methods[key] or function() end end }

function Jumps(name)
  play_field:CreateObject("shell", Square("0xFFFFFFFF"), 400, 300, 0.5, 0, 1, 1)
  play_field:CreateObject("crab", Square("0xFFFF0000"), 100, 600, 0.5, 0, 1, 1)
  return setmetatable({ name = name }, Level)
end

function Methods:OnObjectMouseDown(object, button) Say("level: down " .. object:GetName() .. " " .. button) end
-- A press on no object of the play field: the level looks whether it went to
-- the panel or the inventory (the script reference's way to tell a miss).
function Methods:OnDefaultToolApply(tool, object)
  Say("level: tool '" .. tool .. "' applied to " .. (object and object:GetName() or "nothing"))
  if object then return end
  local level = play_field:GetLevelScreen()
  local elsewhere = level:GetPanel():GetObjectUnderMouse() or level:GetInventory():GetObjectUnderMouse()
  Say("level: " .. (elsewhere and "the press went to " .. elsewhere:GetName() or "a miss"))
end
