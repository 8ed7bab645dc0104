-- Input reaching the script: a red square follows the mouse holder; a left click
-- shows a green marker, the key A a blue one. The same script serves the runner
-- (injected input) and the real program under Xvfb (xdotool).
function InitResources() end

function Poll()
  if Input_KeyDown(1) then CLICKED:Show() end
  if Input_KeyDown(65) then KEYED:Show() end
  GTimerDoString("Poll()", 0)
end

-- A w x h flat-coloured sprite entity centred on its position.
local function Shape(w, h, colour)
  local s = CreateSpriteEntity()
  s:SetSprite("")
  s:SetTextureRect(Rect(0, 0, w, h))
  s:SetHotSpot(w / 2, h / 2)
  s:SetColor(tonumber(colour))
  return s
end

function StartApplication()
  local follower = Shape(20, 20, "0xFFFF0000")
  follower:AttachTo(MouseHolder)
  CLICKED = Shape(40, 40, "0xFF00FF00")
  CLICKED:SetXY(100, 100)
  CLICKED:Hide()
  KEYED = Shape(40, 40, "0xFF0000FF")
  KEYED:SetXY(200, 100)
  KEYED:Hide()
  GTimerDoString("Poll()", 0)
end
