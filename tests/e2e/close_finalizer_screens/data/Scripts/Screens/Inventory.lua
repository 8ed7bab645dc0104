function CInventory(className, screen)
  return setmetatable({ OnDefaultBeforeDestroy = function() Log("before destroy: inventory") end },
                      { __index = function() return function() end end })
end
