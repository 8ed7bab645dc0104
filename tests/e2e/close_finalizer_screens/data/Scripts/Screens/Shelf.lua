-- A scripted screen whose script object logs that it was made and, were it
-- called, its last callback.
function CShelf(className, screen)
  Log("made: screen " .. screen:GetName())
  return setmetatable({
    OnDefaultBeforeDestroy = function() Log("before destroy: screen") end,
  }, { __index = function() return function() end end })
end
