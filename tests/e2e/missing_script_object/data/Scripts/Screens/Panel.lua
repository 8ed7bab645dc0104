function CPanel(className, screen)
  local self = { OnSceneStart = function() Log("panel: scene start") end }
  return setmetatable(self, { __index = function() return function() end end })
end
