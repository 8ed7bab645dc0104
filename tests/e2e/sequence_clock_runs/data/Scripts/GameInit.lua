-- A sequence's clock run by a script (Rewind, PlayFrom, Play) while a nested
-- sequence's end action deletes a sequence of that run: the one whose clock
-- runs, the one whose walk is under way, or the script-owned outer one it
-- drops and collects. Each case builds
--   screen > TOP (in the entity list) > OUTER > INNER
-- (OUTER only in the script's hands when the action drops it), puts INNER past
-- its end, runs a clock from the script and counts INNER's end actions. None
-- may crash the engine; each end reached runs its action once; the game goes on.
function InitResources() end
function StartApplication() GM:SetCurrentScreen(CreateScreen()) end

-- How the script runs a clock. Play only starts one: the entity list runs it
-- (INNER, rewound to 0 by it, ends 0.2 s later in the list's walk).
local runs = {
  {"INNER:Rewind(0.5)", function(c) c.inner:Rewind(0.5) end},
  {"OUTER:Rewind(0.5)", function(c) c.outer:Rewind(0.5) end},
  {"OUTER:PlayFrom(0)", function(c) c.outer:PlayFrom(0) end},
  {"OUTER:PlayFrom(0, 0.5)", function(c) c.outer:PlayFrom(0, 0.5) end},
  {"TOP:Rewind(0.5)", function(c) c.top:Rewind(0.5) end},
  {"OUTER:Play()", function(c) c.outer:Play() end},
}

-- What INNER's end action does.
local actions = {
  {"removes INNER", function(c) c.outer:RemoveElement(c.inner) end},
  {"removes OUTER", function(c) c.top:RemoveElement(c.outer) end},
  {"drops OUTER", function(c) c.outer = nil; collectgarbage(); collectgarbage() end, owned = true},
  {"rewinds INNER", function(c) c.inner:Rewind(0.5) end},
  {"rewinds OUTER", function(c) c.outer:Rewind(0.5) end},
}

local cases = {}

-- INNER's end action given as a global function's name or as an object's
-- method; "kept": a function, and INNER pauses at its end instead of being
-- destroyed.
local function ByFunction(c, index)
  local name = "CaseEnded" .. index
  _G[name] = function() c.ended = c.ended + 1; c.action(c) end
  c.inner:SetEndAction(name)
end
local forms = {
  {"function", ByFunction},
  {"method", function(c)
    c.inner:SetEndAction("Ended", {Ended = function() c.ended = c.ended + 1; c.action(c) end})
  end},
  {"kept", function(c, index)
    ByFunction(c, index)
    c.inner:SetDestroysOnEnd(false)
  end},
}

local function Build(action, form, index)
  local c = {ended = 0, action = action[2]}
  c.screen = CreateScreen()
  c.top = CreateCompositionSequence()
  c.screen:AttachElement(c.top)
  c.top:SetDuration(100)
  c.top:Play()
  c.outer = CreateCompositionSequence()
  c.outer:SetDuration(100)
  if not action.owned then c.top:AddElement(c.outer) end
  c.outer:Play()
  c.inner = CreateCompositionSequence()
  c.outer:AddElement(c.inner)
  form[2](c, index)
  -- At 0.9 on a 0.2 s clock: the next clock run that reaches INNER ends it.
  c.inner:SetDuration(1)
  c.inner:PlayFrom(0.9)
  c.inner:SetDuration(0.2)
  return c
end

-- Runs every case, or only the one of that number.
function RunCases(only)
  for _, run in ipairs(runs) do
    for _, action in ipairs(actions) do
      for _, form in ipairs(forms) do
        local index = #cases + 1
        local c = {name = run[1] .. ", INNER's end " .. action[1] .. ", " .. form[1]}
        if not only or only == index then
          c = Build(action, form, index)
          c.name = run[1] .. ", INNER's end " .. action[1] .. ", " .. form[1]
          run[2](c)
          c.during = c.ended
          collectgarbage()
        end
        cases[index] = c
      end
    end
  end
end

-- Two nested sequences reach their ends in one rewind of their outer one; the
-- first one's end action removes that outer sequence (deleting the second
-- one): each end action runs once, in the order the ends came.
function RunOrderCase()
  local order = {}
  local screen = CreateScreen()
  local top = CreateCompositionSequence()
  screen:AttachElement(top)
  top:SetDuration(100)
  top:Play()
  local outer = CreateCompositionSequence()
  top:AddElement(outer)
  outer:SetDuration(100)
  outer:Play()
  for i = 1, 2 do
    local inner = CreateCompositionSequence()
    outer:AddElement(inner)
    inner:SetEndAction("Ended", {Ended = function()
      order[#order + 1] = "INNER" .. i
      if i == 1 then top:RemoveElement(outer) end
    end})
    inner:SetDuration(1)
    inner:PlayFrom(0.9)
    inner:SetDuration(0.2)
  end
  outer:Rewind(0.5)
  Log("two ends in one rewind: " .. table.concat(order, " ") .. "; OUTER " .. (pcall(outer.GetName, outer) and "held" or "deleted"))
end

local function State(object)
  if object == nil then return "dropped" end
  local ok, err = pcall(object.GetName, object)
  if ok then return "held" end
  return string.find(tostring(err), "deleted engine object", 1, true) and "deleted" or tostring(err)
end

-- One row per case: its end actions (during the call, and in all), and what
-- became of INNER and OUTER.
function ReportCases()
  for _, c in ipairs(cases) do
    if c.inner then
      Log(string.format("%s: ended %d during the call, %d in all; INNER %s, OUTER %s", c.name, c.during,
                        c.ended, State(c.inner), State(c.outer)))
    end
  end
end
