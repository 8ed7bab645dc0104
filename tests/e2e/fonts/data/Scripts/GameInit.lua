-- Flat shapes and texts of the sample game's scene helpers (sprite and text entities).
dofile("data/Scripts/Sample/Scene.lua")
-- Texts in the game's font (left half) and in the built-in "SystemFont" (right
-- half): colour markup, a justified paragraph and a word-wrapped box.
function InitResources()
end

local function Column(font, x)
  Scene.Text(font, x, 20, 0, "a<color:ff0000>b</color>c", "0xFFFFFFFF")
  -- Justified in its box: every line but the last is stretched to the box's width.
  Scene.Text(font, x, 90, 128, "The tide turns at dusk,\nhurry to the old pier\nnow.", "0xFFFFFFFF", 440, 220)
  Scene.Text(font, x, 330, 0,
    "Shells, ropes and lanterns wait on the shore for the keeper who never came back.", "0xFFFFFFFF", 440, 300)
end

function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF000000", -1000)
  Column("data/Font/comics.fnt", 30)
  Column("SystemFont", 540)
  -- A font that does not exist: the text draws nothing, the log says why.
  Scene.Text("data/Font/missing.fnt", 0, 0, 0, "x")
end
