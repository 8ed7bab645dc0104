function CInventory(className, screen)
  return setmetatable({}, {__index = function() return function() end end})
end
