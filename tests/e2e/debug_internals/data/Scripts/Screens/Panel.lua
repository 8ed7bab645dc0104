local Panel = setmetatable({}, { __index = function() return function() end end })
function CPanel(className, screen) return setmetatable({}, { __index = Panel }) end
