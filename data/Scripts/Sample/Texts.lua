-- Texts of the sample game's first screen, drawn with the game's own font
-- ("data/Font/comics.fnt") and the built-in "SystemFont".
--   SampleText(font, x, y, align, text [, colour [, justifyWidth]])
--   SampleTextBox(font, x, y, width, height, align, text [, colour])
-- align: 0 left, 1 right, 2 centred; in a box add 4 (bottom) or 8 (middle).

local GAME_FONT = "data/Font/comics.fnt"

function ShowSampleTexts()
  SampleText(GAME_FONT, SCR_W / 2, 40, 2, "Lumaris: <color:ffd060>Tidesong</color>")
  SampleTextBox(GAME_FONT, 122, 200, 220, 380, 8,
    "Find the <color:ffe070>brass key</color> hidden under the old map.", "0xFFFFFFFF")
  SampleTextBox(GAME_FONT, 402, 200, 220, 380, 2 + 8,
    "The tide turns at dusk: hurry!", "0xFFFFFFFF")
  SampleTextBox(GAME_FONT, 682, 200, 220, 380, 1 + 8,
    "Shells, ropes and lanterns wait on the shore.", "0xFFFFFFFF")
  SampleText("SystemFont", 16, 718, 0, "a<color:ff0000>b</color>c  100% UTF-8: caf\195\169 SystemFont")
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  ShowSampleTexts()
end
