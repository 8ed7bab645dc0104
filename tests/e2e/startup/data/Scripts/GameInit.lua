function InitResources()
  INIT_RESOURCES_RAN = true
end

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
  assert(INIT_RESOURCES_RAN, "InitResources runs before StartApplication")
  assert(SCR_W == 1024 and SCR_H == 768)
  Rectangle(0, 0, SCR_W, SCR_H, BACKGROUND)
  Rectangle(100, 100, 200, 100, "0xFFFF8000")
end
