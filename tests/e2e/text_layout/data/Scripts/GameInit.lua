-- The text entity's layout, drawn in a font whose glyphs are solid 8 x 20 blocks
-- on a 10-pixel advance (line height 20), so each case lands on known pixels
-- (expect.txt gives the arithmetic).
function InitResources()
end

local FONT = "data/Font/blocks.fnt"

local function Text(text, x, y, align, w, h)
  local t = CreateTextEntityWOLocalization(FONT, text)
  t:SetTextAlignment(align)
  if w then t:SetBorderSize(w, h) end
  t:SetXY(x, y)
  return t
end

function StartApplication()
  local back = CreateSpriteEntity()
  back:SetSprite("")
  back:SetTextureRect(Rect(0, 0, SCR_W, SCR_H))
  back:SetHotSpot(0, 0)
  back:SetColor(tonumber("0xFF000000"))
  back:SetLayer(-1000)

  -- Without a box: left, right, centred on x; vertically centred on y by half a
  -- line, or by half the lines with middle alignment.
  Text("AAA", 100, 60, 0)
  Text("AAA", 300, 60, 1)
  Text("AAA", 500, 60, 2)
  Text("A\nA\nA", 100, 200, 8)
  Text("A\nA\nA", 150, 200, 0)

  -- In a 200 x 100 box: centred (the box is centred on x), left, right, middle,
  -- bottom, justified.
  Text("AAAA", 400, 200, 2, 200, 100)
  Text("AAAA", 600, 200, 0, 200, 100)
  Text("AAAA", 600, 320, 1, 200, 100)
  Text("AAAA", 100, 320, 8, 200, 100)
  Text("AAAA", 350, 320, 4, 200, 100)
  Text("AAAA AAAA AAAA AAAA AAAA AAAA", 100, 480, 128, 205, 100)

  -- Turned a quarter clockwise about its position, as a sprite turns.
  Text("AAAA", 800, 450, 0):SetAngle(math.pi / 2)
  local bar = CreateSpriteEntity()
  bar:SetSprite("")
  bar:SetTextureRect(Rect(0, 0, 38, 4))
  bar:SetHotSpot(0, 0)
  bar:SetXY(880, 450)
  bar:SetAngle(math.pi / 2)

  -- The child of a parent at scale 2 and opacity 0.5: drawn twice as large, at
  -- half opacity.
  local parent = CreateAutoRegisterEntity()
  parent:SetXY(850, 150)
  parent:SetScale(2)
  parent:SetOpacity(0.5)
  local child = Text("AA", 0, 0, 0)
  child:AttachTo(parent)

  -- Colour and opacity: alpha times opacity, cut toward zero.
  local red = Text("AAA", 100, 600, 0)
  red:SetColor("0xFFFF0000")
  red:SetOpacity(0.5)
  Text("AAA", 150, 600, 0):SetOpacity(0.001)

  -- Text is never a format.
  Text("%s%n%%", 250, 600, 0)

  -- Fitted to a 100-wide one-line box: the scale halves, and a shorter text
  -- later keeps it.
  local fit = Text("AAAAAAAAAAAAAAAAAAAA", 400, 600, 0, 100, 0)
  fit:SetAutoScale(true)
  fit:SetText("AA")

  -- Clipped to 15 pixels from its left edge.
  Text("AAAA", 600, 600, 0):EnableClipping(600, 580, 15, 40)

  -- A key missing from the text table.
  local missing = CreateTextEntity(FONT, "KEY")
  missing:SetTextAlignment(0)
  missing:SetXY(700, 680)

  -- Measures: lines of a text without a box are its line feeds + 1; a width
  -- takes the entity's screen scale once.
  local m = Text("AA BB CC\nDD", 0, -100, 0)
  local one = m:GetWidth("AAA")
  m:SetScaleX(2)
  m:SetScaleY(2)
  Log(string.format("measures: height %g, scale %g, width %g, scaled width %g", m:GetTextHeight() / 2,
                    fit:GetScale(), one, m:GetWidth("AAA")))
  -- Pages: three sentences in a box of one 60-wide line, then in one that holds all.
  local pages = Text("", 0, -200, 0):ExplodeText("AAA. BBB! CCC?", 60, 20)
  local all = Text("", 0, -200, 0):ExplodeText("AAA. BBB! CCC?", 200, 100)
  Log(string.format("pages: %d, first [%s], last [%s]; one page: %d [%s]", pages:size(), pages:get(0),
                    pages:get(pages:size() - 1), all:size(), all:get(0)))
end
