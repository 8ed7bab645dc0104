function CPanel(className, screen)
  return setmetatable({ OnDefaultBeforeDestroy = function() Log("before destroy: panel") end },
                      { __index = function() return function() end end })
end
