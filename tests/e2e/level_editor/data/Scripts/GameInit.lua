-- The level editor opened on a tiny level with the developer console's "edit"
-- (the sample game's command), then driven with injected mouse and keys: a
-- click selects, the centre handle moves, a corner handle scales, a panel
-- button nudges, Ctrl+Z undoes step by step (not while dragging). The objects'
-- values are logged at chosen frames; the expectation file checks them.
dofile("data/Scripts/Sample/Console.lua")

function InitResources() end

function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

function StartApplication()
  load_level("Dock", "data\\Scripts\\Levels\\Dock.lua")
end

function LogObjects(tag)
  for _, name in ipairs({ "crate", "lamp" }) do
    local o = play_field:GetObject(name)
    Log(string.format("%s: %s at %d %d scale %.2f %.2f", tag, name, o:GetScrX(), o:GetScrY(), o:GetScaleX(),
                      o:GetScaleY()))
  end
end
