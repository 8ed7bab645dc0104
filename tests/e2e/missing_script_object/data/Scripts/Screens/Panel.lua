-- The panel; with PANEL_WITHOUT_OBJECT set its class function gives no object.
function CPanel(className, screen)
  if PANEL_WITHOUT_OBJECT then return nil end
  local self = { OnSceneStart = function() Log("panel: scene start") end }
  return setmetatable(self, { __index = function() return function() end end })
end
