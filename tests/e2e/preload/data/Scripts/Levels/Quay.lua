-- An empty level: it only plays, and so drives the background preloader.
local Quiet = { __index = function() return function() end end }
function Quay(name) return setmetatable({}, Quiet) end
