-- A box falls freely in a level, first at the level's own world scale (1) and
-- gravity (0, 300), then at scale 30 with gravity (0, 10): 300 pixels per second
-- squared both times. Its fall after 0.5, 1 and 2 seconds is compared with the
-- free fall of a body stepped 60 times a second, which falls g * dt^2 * n (n + 1) / 2
-- pixels in its first n steps and g * dt^2 * n in its nth.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Texture" end
function StartApplication() end
function AppFocusLost() end
function AppFocusGain() end
function FullScreenChange() end

local TOP = 100

function Start(scale, gravity)
  if play_field then play_field:GetLevelScreen():DestroySelf() end
  SCALE, GRAVITY = scale, gravity
  load_level("Fall", "data\\Scripts\\Levels\\Fall.lua")
end

function Mark() MARK = BOX:GetY() end

-- After the box's nth step (Mark() ran after the step before): whether it fell
-- as far as a free fall (within a pixel), and how far its last step took it.
function Report(label, n)
  local fell = BOX:GetY() - TOP
  local free = 300 / 3600 * n * (n + 1) / 2
  Log(string.format("%s: %s, %.1f pixels a step", label, math.abs(fell - free) < 1 and "free fall" or "held back",
                    BOX:GetY() - MARK))
end
