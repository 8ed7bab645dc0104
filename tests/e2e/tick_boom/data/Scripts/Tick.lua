-- Its update raises "tick boom <frame>": one script line, a new text each frame.
Tick = {}
Tick.__index = Tick

function CTick(className, screen)
  return setmetatable({ screen = screen, frame = 0 }, Tick)
end

function Tick:OnDefaultUpdate(dt)
  self.frame = self.frame + 1
  error("tick boom " .. self.frame)
end
