-- The inventory: a key at (700, 600).
function CInventory(className, screen)
  screen:CreateObject("key", Square("0xFFFFFF00"), 700, 600, 0.5, 0, 1, 1)
  local self = { OnObjectMouseDown = function(self, object) Say("inventory: down " .. object:GetName()) end }
  return setmetatable(self, { __index = function() return function() end end })
end
