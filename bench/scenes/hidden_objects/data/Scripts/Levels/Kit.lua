-- Helpers of the scene's level and screens: every callback a level screen, its
-- play field and its scripted screens make is answered, and pictures are made
-- with their hot spot in the middle.

LevelKit = {}

LevelKit.SCREEN_CALLBACKS = {
  "OnDefaultUpdate", "OnDefaultObjectMouseLeave", "OnDefaultObjectMouseEnter", "OnObjectMouseDown",
  "OnDefaultObjectMouseUp", "OnDefaultGainFocus", "OnDefaultLostFocus", "OnDefaultButtonPress",
  "OnDefaultButtonDepress", "OnDefaultButtonMouseEnter", "OnDefaultButtonMouseLeave", "OnListboxClicked",
  "OnDefaultBeforeDestroy",
}

LevelKit.FIELD_CALLBACKS = {
  "OnDefaultMouseMove", "OnDefaultObjectMouseLeave", "OnDefaultObjectMouseEnter", "OnUpdateCursorOverObject",
  "OnDefaultUpdate", "OnDefaultObjectMouseUp", "OnDefaultToolApply", "OnObjectMouseDown",
  "OnDefaultObjectFound", "OnDefaultToolFound",
}

local function Nothing() end

function LevelKit.Answer(class, names)
  for _, name in ipairs(names) do
    if class[name] == nil then class[name] = Nothing end
  end
  return class
end

-- A one-frame picture of a whole file (w x h), hot spot in the middle.
function LevelKit.Picture(file, w, h)
  local picture = CreateAnimation(file, 0, 0, w, h, 1, 0)
  picture:SetHotSpot(w / 2, h / 2)
  return picture
end
