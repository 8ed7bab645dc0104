-- A screen of text for timing: 40 lines (about 2,000 glyphs) in the game's
-- font and SystemFont, with colour markup, redrawn every frame.
function InitResources()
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

-- A left-aligned text entity whose first line's top is at y.
local function Text(font, x, y, text)
  local t = CreateTextEntityWOLocalization(font, text)
  t:SetTextAlignment(0)
  t:SetXY(x, y + t:GetHeight() / 2)
  return t
end

function StartApplication()
  Rectangle(0, 0, SCR_W, SCR_H, "0xFF102030")
  local line = "The keeper's <color:ffcc00>brass key</color> lies under the old map, by the pier."
  for i = 0, 19 do
    Text("data/Font/comics.fnt", 8, 4 + i * 19, line)
    Text("SystemFont", 8, 390 + i * 19, line)
  end
end
