-- The whole logical screen in one colour, so the window's picture shows where
-- the 1024x768 screen lands in each window mode.
function InitResources() end

-- A flat rectangle under everything else: a sprite entity without texture.
local function Rectangle(x, y, w, h, colour)
  local s = CreateSpriteEntity()
  s:SetSprite("")
  s:SetTextureRect(Rect(0, 0, w, h))
  s:SetHotSpot(0, 0)
  s:SetXY(x, y)
  s:SetColor(tonumber(colour))
  s:SetLayer(-1000)
  return s
end

function StartApplication()
  Rectangle(0, 0, SCR_W, SCR_H, "0xFF3070B0")
end

-- Every switch of the window mode is written where the test waits for it.
function FullScreenChange()
  local file = io.open(os.getenv("XDG_DATA_HOME") .. "/mode.txt", "w")
  file:write(APP:IsFullScreen() and "full" or "windowed")
  file:close()
end
function AppFocusLost() end
function AppFocusGain() end
