-- A scripted screen to make game objects on (CreateObject).
function CStage(className, screen)
  STAGE_SCREEN = screen
  return {OnDefaultUpdate = function() end, OnDefaultBeforeDestroy = function() end}
end
