-- A scripted screen that counts the frames it is updated in.
local Clock = {}
function CClock(className, screen)
  return setmetatable({ screen = screen }, { __index = function(self, key) return Clock[key] or function() end end })
end
function Clock:OnDefaultUpdate(dt) FRAME = FRAME + 1 end
