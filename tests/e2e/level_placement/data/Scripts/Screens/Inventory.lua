-- The inventory: a red shell (64 x 64) whose top-left corner is at (448, 660),
-- at depth 0.5.
local Inventory = {}
function CInventory(className, screen)
  screen:CreateObject("shell", Square(64, 64, "0xFFFF0000"), 448, 660, 0.5, 0, 1, 1)
  return setmetatable({}, { __index = function(self, key) return Inventory[key] or function() end end })
end
function Inventory:OnObjectMouseDown(object) Log("inventory: pressed " .. object:GetName()) end
