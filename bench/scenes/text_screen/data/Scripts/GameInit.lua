-- A screen of text for timing: 40 lines (about 2,000 glyphs) in the game's
-- font and SystemFont, with colour markup, redrawn every frame.
function InitResources()
end

function StartApplication()
  SampleBackground("0xFF102030")
  local line = "The keeper's <color:ffcc00>brass key</color> lies under the old map, by the pier."
  for i = 0, 19 do
    SampleText("data/Font/comics.fnt", 8, 4 + i * 19, 0, line)
    SampleText("SystemFont", 8, 390 + i * 19, 0, line)
  end
end
