-- The panel: a board at (100, 600), over the play field's crab.
function CPanel(className, screen)
  screen:CreateObject("board", Square("0xFF0000FF"), 100, 600, 0.5, 0, 1, 1)
  local self = { OnObjectMouseDown = function(self, object) Say("panel: down " .. object:GetName()) end }
  return setmetatable(self, { __index = function() return function() end end })
end
