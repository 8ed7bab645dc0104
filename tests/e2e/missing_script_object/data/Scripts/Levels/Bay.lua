-- A level whose class function works, loaded while the panel's gives nothing.
function Bay(name)
  local self = {}
  function self:OnDefaultLoaded() Log("Bay: loaded") end
  return setmetatable(self, { __index = function() return function() end end })
end
