-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
-- Input reaching the script: a red square follows the mouse holder; a left click
-- shows a green marker, the key A a blue one. The same script serves the runner
-- (injected input) and the real program under Xvfb (xdotool).
function InitResources() end

function Poll()
  if Input_KeyDown(1) then CLICKED:Show() end
  if Input_KeyDown(65) then KEYED:Show() end
  GTimerDoString("Poll()", 0)
end

function StartApplication()
  local follower = Scene.Shape(20, 20, "0xFFFF0000")
  follower:AttachTo(MouseHolder)
  CLICKED = Scene.Shape(40, 40, "0xFF00FF00")
  CLICKED:SetXY(100, 100)
  CLICKED:Hide()
  KEYED = Scene.Shape(40, 40, "0xFF0000FF")
  KEYED:SetXY(200, 100)
  KEYED:Hide()
  GTimerDoString("Poll()", 0)
end
