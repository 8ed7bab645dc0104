-- Texts of the sample game's first screen: text entities (Scene.Text) in the
-- game's own font ("data/Font/comics.fnt") and the built-in "SystemFont".

local GAME_FONT = "data/Font/comics.fnt"

function ShowSampleTexts()
  Scene.Text(GAME_FONT, SCR_W / 2, 57, 2, "Lumaris: <color:ffd060>Tidesong</color>")
  Scene.Text(GAME_FONT, 122, 217, 8, "Find the <color:ffe070>brass key</color> hidden under the old map.",
    "0xFFFFFFFF", 220, 380)
  Scene.Text(GAME_FONT, 512, 217, 2 + 8, "The tide turns at dusk: hurry!", "0xFFFFFFFF", 220, 380)
  Scene.Text(GAME_FONT, 682, 217, 1 + 8, "Shells, ropes and lanterns wait on the shore.", "0xFFFFFFFF", 220, 380)
  Scene.Text("SystemFont", 16, 734, 0, "a<color:ff0000>b</color>c  100% UTF-8: caf\195\169 SystemFont")
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  ShowSampleTexts()
end
