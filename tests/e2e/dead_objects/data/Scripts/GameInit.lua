-- A script keeps references to entities after they were destroyed and touches
-- them in every way a script can, in a later frame: each touch is a script
-- error or a harmless value, and the game goes on.
dofile("../../../data/Scripts/Sample/Scene.lua")

function InitResources() end

function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF304050", -1000)
  sprite = Scene.Rect(10, 10, 20, 20, "0xFFFFFFFF")
  anim = CreateAnimationEntity()
  sprite:Destroy()
  anim:Destroy()
end

local touches = {
  {"tostring", function(o) return tostring(o) end},
  {"concatenated", function(o) return "x" .. o end},
  {"equal to itself", function(o, other) local same = o return o == same end},
  {"equal to another", function(o, other) return o == other end},
  {"less than", function(o, other) return o < other end},
  {"length", function(o) return #o end},
  {"called", function(o) return o() end},
  {"a method", function(o) return o:GetX() end},
  {"a missing field", function(o) return o.NoSuchField end},
  {"an argument", function(o) local e = CreateSpriteEntity() e:AttachTo(o) end},
}

-- Logs what each touch of o (other: another object) gave:
-- "sprite tostring: Sprite object: deleted".
function TouchAll(label, o, other)
  for _, touch in ipairs(touches) do
    local ok, result = pcall(touch[2], o, other)
    Log(label .. " " .. touch[1] .. ": " .. (ok and tostring(result) or "error " .. tostring(result)))
  end
end
