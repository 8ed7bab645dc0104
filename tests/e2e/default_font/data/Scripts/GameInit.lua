-- The default font: the engine draws "data/Font/comics.fnt" at scale 0.7 with a
-- tracking of -9, whatever the file says, from before InitResources on. A copy
-- of the same file under another name is drawn as the file says; the
-- settings of comics.fnt can be changed from InitResources on.
-- Too early: the engine's own settings come after this file has run.
local ok = pcall(SetRegisteredFontSettings, "data/Font/comics.fnt", 1, 0, 1)
Log("set in GameInit.lua: " .. tostring(ok))

function InitResources()
end

local function Measure(when)
  for _, text in ipairs(TEXTS) do
    Log(string.format("%s: %s: width %.1f, tracking %.1f", when, text.font, text.entity:GetWidth(),
                      text.entity:GetTracking()))
  end
end

function StartApplication()
  TEXTS = {}
  for i, font in ipairs({ "comics.fnt", "plain.fnt" }) do
    local entity = CreateTextEntityWOLocalization("data/Font/" .. font, "Tidesong")
    entity:SetXY(512, 200 * i)
    TEXTS[i] = { font = font, entity = entity }
  end
  Measure("at the start")
end

function AsTheFileSays()
  SetRegisteredFontSettings("data/Font/comics.fnt", 1, 0, 1)
  Measure("set as the file says")
end
