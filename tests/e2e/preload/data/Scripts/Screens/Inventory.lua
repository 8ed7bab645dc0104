local Quiet = { __index = function() return function() end end }
function CInventory(className, screen) return setmetatable({}, Quiet) end
