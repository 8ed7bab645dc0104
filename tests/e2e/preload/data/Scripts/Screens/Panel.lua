-- The level's panel and inventory: every callback does nothing.
local Quiet = { __index = function() return function() end end }
function CPanel(className, screen) return setmetatable({}, Quiet) end
