-- A level with two objects, for the play field's iterator.
function Cove(name)
  play_field:CreateObject("shell", CreateEmptyAnimation(16, 16), 100, 100, 0.5, 0, 1, 1)
  play_field:CreateObject("star", CreateEmptyAnimation(16, 16), 200, 100, 0.5, 0, 1, 1)
  return setmetatable({}, { __index = function() return function() end end })
end
