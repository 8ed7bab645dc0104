-- A scripted screen that answers every callback with nothing.
function CScripted(className, screen) return setmetatable({ screen = screen }, { __index = function() return function() end end }) end
