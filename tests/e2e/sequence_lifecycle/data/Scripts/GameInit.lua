-- Composition sequences put into the engine in every way a script can, each
-- ended in every way: by its duration, by a script, with its screen, at the
-- exit. None may crash the engine (at once, when it ends, or when the engine
-- shuts down), and a script that still holds one the engine deleted gets the
-- "deleted engine object" error.
function InitResources() end

-- How a sequence enters the engine, on a screen of its own.
local ways = {
  {"AttachElement", function(screen, seq) screen:AttachElement(seq) end},
  {"AttachTo a screen", function(screen, seq) seq:AttachTo(screen) end},
  {"AttachTo an entity", function(screen, seq)
    local parent = CreateSpriteEntity()
    parent:AttachTo(screen)
    seq:AttachTo(parent)
  end},
  {"an element of a sequence", function(screen, seq)
    local outer = CreateCompositionSequence()
    screen:AttachElement(outer)
    outer:AddElement(seq)
    outer:SetDuration(100)
    outer:Play()
  end},
}

-- How it ends: `set` runs when it is made, `finish` at frame 10 (0.5 s is 30 frames).
local ends = {
  {"its duration", function(seq) seq:SetDuration(0.5) end},
  {"its duration, kept", function(seq) seq:SetDuration(0.5) seq:SetDestroysOnEnd(false) end},
  {"its Destroy", function(seq) seq:SetDuration(100) end, function(case) case.seq:Destroy() end},
  {"its screen's Destroy", function(seq) seq:SetDuration(100) end, function(case) case.screen:Destroy() end},
  {"the exit", function(seq) seq:SetDuration(100) end},
}

local cases = {}

function StartApplication()
  local current = CreateScreen()
  GM:SetCurrentScreen(current)
  for _, way in ipairs(ways) do
    for _, ending in ipairs(ends) do
      for _, elements in ipairs({0, 2}) do
        local case = {name = way[1] .. ", " .. ending[1] .. ", " .. elements .. " elements", finish = ending[3]}
        case.screen = CreateScreen()
        case.seq = CreateCompositionSequence()
        way[2](case.screen, case.seq)
        for i = 1, elements do case.seq:AddElement(CreateCompositionElement("../visual_entities/data/Texture/white.png")) end
        ending[2](case.seq)
        case.seq:Play()
        cases[#cases + 1] = case
      end
    end
  end
  -- Exactly the reference's words.
  local s = CreateScreen(); GM:SetCurrentScreen(s)
  local seq = CreateCompositionSequence(); s:AttachElement(seq)
  seq:SetDuration(0.5); seq:Play()
  cases[#cases + 1] = {name = "the reference's example", seq = seq}
end

function FinishCases()
  for _, case in ipairs(cases) do
    if case.finish then case.finish(case) end
  end
end

-- One row per case: whether the engine deleted the sequence, and what a
-- script's call on it gives then.
function ReportCases()
  for _, case in ipairs(cases) do
    local ok, err = pcall(case.seq.GetName, case.seq)
    local state = ok and "held" or (string.find(tostring(err), "deleted engine object", 1, true) and "deleted" or tostring(err))
    Log(case.name .. ": " .. state)
  end
end
