-- Helpers of the sample's levels: every callback a level screen, its play field
-- and its scripted screens make is answered (a missing one is a script error),
-- and pictures are made with their hot spot in the middle.

LevelKit = {}

-- The callbacks of a scripted screen (the panel, the inventory).
LevelKit.SCREEN_CALLBACKS = {
  "OnDefaultUpdate", "OnDefaultObjectMouseLeave", "OnDefaultObjectMouseEnter", "OnObjectMouseDown",
  "OnDefaultObjectMouseUp", "OnDefaultGainFocus", "OnDefaultLostFocus", "OnDefaultButtonPress",
  "OnDefaultButtonDepress", "OnDefaultButtonMouseEnter", "OnDefaultButtonMouseLeave", "OnListboxClicked",
  "OnDefaultBeforeDestroy",
}

-- The callbacks of a level's script object that its play field makes.
LevelKit.FIELD_CALLBACKS = {
  "OnDefaultMouseMove", "OnDefaultObjectMouseLeave", "OnDefaultObjectMouseEnter", "OnUpdateCursorOverObject",
  "OnDefaultUpdate", "OnDefaultObjectMouseUp", "OnDefaultToolApply", "OnObjectMouseDown",
  "OnDefaultObjectFound", "OnDefaultToolFound",
}

local function Nothing() end

-- Fills the class's missing callbacks with functions that do nothing.
function LevelKit.Answer(class, names)
  for _, name in ipairs(names) do
    if class[name] == nil then class[name] = Nothing end
  end
  return class
end

-- A one-frame picture of a whole file, hot spot in the middle.
function LevelKit.Picture(file, w, h)
  local picture = CreateAnimation(file, 0, 0, w, h, 1, 0)
  picture:SetHotSpot(w / 2, h / 2)
  return picture
end

-- The level editor was opened (true) or closed on the current level: the level
-- makes room for its panel (LevelKit.current:OnEditor).
function LevelKit.EditorShown(shown)
  local level = LevelKit.current
  if level and level.OnEditor then level:OnEditor(shown) end
end

-- The folder of a level's pictures, asked for when a level is built.
function GetLevelResourcePath(name)
  return "data/Texture/Level"
end

-- The sample's level; the title's "Play" opens it.
function LevelKit.PlayHarbour()
  load_level("Harbour", "data/Scripts/Levels/Harbour.lua")
end
