-- A level without objects.
function Lost(name)
  return setmetatable({}, {__index = function() return function() end end})
end
