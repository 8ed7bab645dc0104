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

function StartApplication() Rectangle(0, 0, SCR_W, SCR_H, "0xFF102030") end
