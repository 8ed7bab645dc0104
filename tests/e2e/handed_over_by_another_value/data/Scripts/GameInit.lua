-- An entity a script made with a constructor is handed to the engine with
-- AttachElement through another script value of it (got back from its child's
-- GetParent), then the value that made it is collected. The engine owns it from
-- the hand-over, whichever value was passed: before, only a hand-over through
-- the making value ended the script's ownership, so the collector deleted the
-- entity the entity list still held (a use after free in the list's next walk or
-- at exit; found by the generated lifecycle programs, seeds 81 to 88 of seed 1
-- run together).
function InitResources() end

-- Made by a script constructor, owned by the script until it is handed over.
local constructors = {
  {"Sprite", function() return Sprite() end},
  {"AnimEntity", function() return AnimEntity() end},
  {"CTextEntity", function() return CTextEntity("text") end},
  {"CParticleSystemEntity", function() return CParticleSystemEntity() end},
  {"AnimationEffector", function() return AnimationEffector() end},
}

local cases = {}

function StartApplication()
  local screen = CreateScreen()
  GM:SetCurrentScreen(screen)
  for _, made in ipairs(constructors) do
    local entity = made[2]()
    entity:SetName(made[1])
    local child = Sprite()
    child:AttachTo(entity)
    local other = child:GetParent()
    screen:AttachElement(other)
    -- The making value is now a checked reference like any other: a second
    -- hand-over through it is refused (a Warning row), nothing changes.
    screen:AttachElement(entity)
    cases[#cases + 1] = {name = made[1], other = other, child = child}
  end
end

function Collect()
  collectgarbage()
  collectgarbage()
end

-- The entity is still there, in the engine, under the screen.
function Check()
  for _, case in ipairs(cases) do
    local ok, result = pcall(function() return case.other:GetName() end)
    Log(case.name .. ": " .. (ok and result or tostring(result)) .. ", its parent is the screen: " ..
        tostring(case.other:GetParent() == GM:GetCurrentScreen()))
  end
end
