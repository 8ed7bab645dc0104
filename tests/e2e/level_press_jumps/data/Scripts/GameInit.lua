-- Presses that jump: the pointer rests on an object of the panel or the
-- inventory, and the next press (a tap: the pointer moves and presses in one
-- frame) is on an object of the play field, or the other way round. The press
-- goes to what lies under it then. STEP, set by input.txt, names each case in
-- the rows the level, the panel and the inventory write.
function InitResources() end

function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

STEP = "start"

function Say(text) Log(STEP .. ": " .. text) end

-- A one-colour picture of 64 x 64 (its hot spot at the top-left corner).
function Square(colour)
  local picture = CreateAnimation("data\\Texture\\white.png", 0, 0, 64, 64, 1, 0)
  SetSpriteColor(picture, colour)
  return picture
end

function StartApplication()
  load_level("Jumps", "data\\Scripts\\Levels\\Jumps.lua")
end
