-- A level whose "OnDefaultLoaded" fails.
local Methods = {}
function Methods:OnDefaultLoaded() error("loaded failed") end
local Level = { __index = function(self, key) return Methods[key] or function() end end }
function Broken(name) return setmetatable({}, Level) end
