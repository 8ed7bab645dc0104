-- The panel: a blue board (64 x 64) whose top-left corner is at (480, 660), at
-- the inventory's shell's depth, over the shell's right half.
function CPanel(className, screen)
  screen:CreateObject("board", Square(64, 64, "0xFF0000FF"), 480, 660, 0.5, 0, 1, 1)
  return setmetatable({}, { __index = function() return function() end end })
end
