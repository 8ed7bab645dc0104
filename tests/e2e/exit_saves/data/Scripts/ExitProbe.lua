-- A scripted screen whose callbacks are those of the table EXIT_HANDLERS;
-- every other callback does nothing.
function CExitProbe(className, screen)
  local object = {screen = screen}
  for _, name in ipairs({"OnDefaultUpdate", "OnDefaultGainFocus", "OnDefaultLostFocus", "OnDefaultBeforeDestroy",
                         "OnDefaultDestroy"}) do
    object[name] = (EXIT_HANDLERS or {})[name] or function() end
  end
  return object
end
