-- What the script reference says of placement and presses in a level, run: a
-- video centred on its position, a still particle system at its object's hot
-- spot, a text field's text and caret centred, the panel drawn over the
-- inventory at equal depth, OnDefaultToolApply("") for every press that hits
-- no object of the play field (the level's button and the inventory's object
-- included), and the level editor's handles centred on an object's position.
-- input.txt drives it; expect.txt checks screenshots and rows.
function InitResources() end

function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

function StartApplication()
  load_level("Shore", "data\\Scripts\\Levels\\Shore.lua")
end

-- A one-colour picture of w x h; CreateAnimation puts its hot spot at the
-- top-left corner.
function Square(w, h, colour)
  local picture = CreateAnimation("data\\Texture\\white.png", 0, 0, w, h, 1, 0)
  SetSpriteColor(picture, colour)
  return picture
end

local function At(name)
  local o = play_field:GetObject(name)
  return string.format("(%d, %d)", o:GetScrX(), o:GetScrY())
end

-- Where the editor's handles stand, and the object's position and scale.
function LogHandles(tag, object)
  Log(string.format("%s: %s at %s scale %.2f; centre handle %s, corner handles %s %s", tag, object, At(object),
                    play_field:GetObject(object):GetScaleX(), At("ed_mover"), At("ed_sizer_0"), At("ed_sizer_2")))
end
