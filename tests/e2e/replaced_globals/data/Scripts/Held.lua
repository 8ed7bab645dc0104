-- A scripted screen whose object holds a value with a finalizer.
function CHeld(className, screen)
  local object = {screen = screen, held = newproxy(true)}
  getmetatable(object.held).__gc = function() Log("the screen's object was finalized") end
  for _, name in ipairs({"OnDefaultUpdate", "OnDefaultObjectMouseLeave", "OnDefaultObjectMouseEnter",
                         "OnObjectMouseDown", "OnDefaultObjectMouseUp", "OnDefaultGainFocus", "OnDefaultLostFocus",
                         "OnDefaultBeforeDestroy"}) do
    object[name] = function() end
  end
  return object
end
