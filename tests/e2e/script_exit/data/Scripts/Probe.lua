-- A scripted screen whose callbacks are the ones the test hands it
-- (PROBE_HANDLERS, taken when it is made); every other callback does nothing.
local CALLBACKS = {
  "OnDefaultUpdate", "OnDefaultObjectMouseLeave", "OnDefaultObjectMouseEnter", "OnObjectMouseDown",
  "OnDefaultObjectMouseUp", "OnDefaultGainFocus", "OnDefaultLostFocus", "OnDefaultButtonPress",
  "OnDefaultButtonDepress", "OnDefaultButtonMouseEnter", "OnDefaultButtonMouseLeave", "OnListboxClicked",
  "OnDefaultBeforeDestroy",
}

function CProbe(className, screen)
  local handlers = PROBE_HANDLERS or {}
  PROBE_HANDLERS = nil
  local object = {screen = screen}
  for _, name in ipairs(CALLBACKS) do object[name] = handlers[name] or function() end end
  return object
end
