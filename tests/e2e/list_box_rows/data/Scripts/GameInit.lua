-- Which rows a list box shows: those whose bottom lies strictly above its
-- rectangle's bottom. Three rows of 24 pixels in a rectangle 72 high show two;
-- one pixel more shows all three. The rows' text is in a font whose glyphs are
-- solid 8 x 20 blocks (white) on a 10-pixel advance.
function InitResources()
end

local function Box(name, x, height)
  local box = CreateListBoxEntityEx(name, nil)
  box:SetFont("data/Font/blocks.fnt")
  box:SetLineHeight(24)
  box:SetXY(x, 300)
  box:SetRectSize(200, height)
  box:AddItem("A", 1)
  box:AddItem("AA", 2)
  box:AddItem("AAA", 3)
  return box
end

function StartApplication()
  EXACT = Box("exact", 300, 72)
  TALLER = Box("taller", 600, 73)
end
