-- A screen class with no "OnDefaultUpdate".
Broken = {}
Broken.__index = Broken

function CBroken(className, screen)
  return setmetatable({ screen = screen }, Broken)
end
