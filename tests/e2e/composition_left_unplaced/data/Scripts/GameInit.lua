-- Composition sequences and elements are the script's until the engine takes
-- them (a sequence's first attachment, a sequence's AddElement): one the script
-- drops before that is deleted by Lua's collector, a sequence with its
-- elements; one the engine took stays after the script lets it go. Before,
-- nothing deleted a sequence that never joined the engine nor an element no
-- sequence took: each leaked (found by the generated lifecycle programs).
function InitResources() end

local function Element()
  return CreateCompositionElement("data/Texture/white.png")
end

local function Sequence(elements)
  local seq = CreateCompositionSequence()
  for i = 1, elements do
    local e = Element()
    e:SetName("e" .. i)
    seq:AddElement(e)
  end
  return seq
end

-- Each case makes its objects and returns the values it keeps (kept, held as
-- long as the case runs) and other values of the same objects that do not
-- keep them (watched: a getter's results). The making values are let go.
local cases = {
  {"a sequence never attached", function()
    local seq = Sequence(2)
    return {}, {seq:GetEffector():GetParent(), seq:GetElementByName("e1")}
  end},
  {"an element never added", function()
    local e = Element()
    return {}, {e:GetEffector():GetParent()}
  end},
  {"an element added to a sequence never attached", function()
    local seq = Sequence(1)
    local e = Element()
    seq:AddElement(e)
    return {e}, {seq:GetEffector():GetParent(), e}
  end},
  {"a sequence kept, its elements let go", function()
    local seq = Sequence(2)
    KEPT_SEQUENCE = seq
    return {seq}, {seq:GetElementByName("e1"), seq:GetElementByName("e2")}
  end},
  {"a sequence attached to the screen", function(screen)
    local seq = Sequence(2)
    seq:AttachTo(screen)
    return {}, {seq:GetEffector():GetParent(), seq:GetElementByName("e2")}
  end},
  {"a sequence put on the screen with AttachElement", function(screen)
    local seq = Sequence(1)
    screen:AttachElement(seq)
    return {}, {seq:GetEffector():GetParent(), seq:GetElementByName("e1")}
  end},
  {"a sequence added to an attached sequence", function(screen)
    local outer = Sequence(0)
    outer:AttachTo(screen)
    local inner = Sequence(1)
    outer:AddElement(inner)
    return {}, {inner:GetEffector():GetParent(), inner:GetElementByName("e1")}
  end},
}

local held = {}

function StartApplication()
  local screen = CreateScreen()
  GM:SetCurrentScreen(screen)
  for _, case in ipairs(cases) do
    local kept, watched = case[2](screen)
    held[#held + 1] = {name = case[1], kept = kept, watched = watched}
  end
end

function Collect()
  collectgarbage()
  collectgarbage()
end

-- One row per case: what each watched value is now, "ok" or "deleted".
function Check()
  for _, case in ipairs(held) do
    local states = {}
    for _, object in ipairs(case.watched) do
      local ok, err = pcall(object.GetName, object)
      states[#states + 1] = ok and "ok" or
          (string.find(tostring(err), "deleted engine object", 1, true) and "deleted" or tostring(err))
    end
    Log(case.name .. ": " .. table.concat(states, " "))
  end
end

-- The kept sequence, whose elements' values were let go, still draws them
-- once it is attached and played.
function Show()
  local seq = KEPT_SEQUENCE
  seq:GetElementByName("e1"):SetXY(100, 100)
  seq:GetElementByName("e2"):SetXY(300, 100)
  seq:AttachTo(GM:GetCurrentScreen())
  seq:SetDuration(10)
  seq:Play()
end
