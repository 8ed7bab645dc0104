-- Parts of engine objects that the bindings hand out as live views, kept
-- after their owner let them go: a game state's record, a particle system's
-- settings ("info"), the play field's objects as a loop walks them. While the
-- owner has them they are live (a change through them changes the owner);
-- once it let them go, each use is the deleted-object error and the game
-- goes on.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end

-- What a call gives, in a word: "ok", "deleted" (the deleted-object error) or the error.
local function Outcome(f, ...)
  local ok, err = pcall(f, ...)
  if ok then return "ok" end
  if string.find(tostring(err), "attempt to use a deleted engine object", 1, true) then return "deleted" end
  return tostring(err)
end

-- Every use of a record a script can make.
local function UseRecord(record)
  return Outcome(record.GetSize, record) .. " " .. Outcome(record.Get, record, 0) .. " " ..
         Outcome(record.AddValue, record, "more") .. " " .. Outcome(record.HasValue, record, "1")
end

-- How a state lets its record go: each gets a state of its own holding "a" in
-- the default tag and "b" in the tag "T", and lets one of them go.
local recordCases = {
  {"RemoveState", "a", function(s) s:RemoveState("a") end},
  {"RemoveState with a tag", "b", function(s) s:RemoveState("b", "T") end},
  {"RemoveStateValue of its last values", "a", function(s)
    s:RemoveStateValue("a", "1")
    s:RemoveStateValue("a", "2")
  end},
  {"Clear", "a", function(s) s:Clear() end},
  {"Clear of its tag", "b", function(s) s:Clear("T") end},
  {"Load", "a", function(s) s:Load("data/state.xml") end},
  {"the player's state assigned", "a", function(s, player)
    player.gameState = CGameState("data/state.xml")
  end, player = true},
}

function Records()
  GM:AddPlayer("Reader")
  GM:SetCurrPlayer("Reader")
  local player = GM:GetCurrPlayer()
  for _, case in ipairs(recordCases) do
    local state = case.player and player.gameState or CGameState("")
    state:AddState("a", "1")
    state:AddState("b", "1", "T")
    local record = case[2] == "a" and state:GetState("a") or state:GetState("b", "T")
    -- A live view: what is added through it is in the state.
    record:AddValue("2")
    local live = (case[2] == "a" and state:GetState("a") or state:GetState("b", "T")):GetSize()
    case[3](state, player)
    Log("record, " .. case[1] .. ": live " .. live .. ", then " .. UseRecord(record))
  end
  -- A state the script let go is collected with its records.
  local record
  do
    local state = CGameState("")
    state:AddState("a", "1")
    record = state:GetState("a")
  end
  collectgarbage()
  collectgarbage()
  Log("record, its state collected: " .. UseRecord(record))
  -- SetState changes the value the record holds, which stays live.
  local state = CGameState("")
  state:AddState("a", "1")
  local kept = state:GetState("a")
  state:SetState("a", "2")
  Log("record after SetState: " .. kept:Get(0) .. " " .. kept:GetSize())
  -- The game manager's list of players is its own too (it grows with AddPlayer).
  local players = GM:GetPlayers()
  local before = players:size()
  GM:AddPlayer("Second")
  Log("players list live: " .. before .. " " .. players:size() .. " " .. players:get(players:size() - 1).name)
  -- Records a script makes are its own.
  local own = CGameStateRecord()
  own:AddValue("x")
  Log("own record: " .. own:GetSize() .. " " .. own:Get(0))
end

-- Particle settings, kept after their system's entity went.
function Particles()
  STAGE = CreateScreen()
  GM:SetCurrentScreen(STAGE)
  HOLDER = STAGE_SCREEN:CreateObject("holder", CreateEmptyAnimation(8, 8), 300, 300, 0, 0, 1, 1)
  local entity = HOLDER:AddParticleSystem("data/Particles/burst.psi", "dotSprite", false)
  local system = entity:GetParticleSystem()
  INFO = system.info
  -- A live view: writing it changes the system.
  INFO.fDirection = 1.25
  Log("info live: " .. string.format("%.2f", system.info.fDirection))
  SYSTEM = system
  HOLDER:DeleteParticleSystem(0)
end

function UseParticles()
  Log("info after its entity went: write " .. Outcome(function() INFO.fDirection = 2 end) .. ", read " ..
      Outcome(function() return INFO.fDirection end) .. ", system " .. Outcome(SYSTEM.Fire, SYSTEM))
end

-- The play field's objects in the reference's loop.
function Objects()
  LEVEL = CLevelScreen("Lost", "data/Scripts/Lost.lua")
  FIELD = CPlayField(LEVEL)
  for i = 1, 3 do FIELD:CreateObject("start" .. i, CreateEmptyAnimation(4, 4), 10 * i, 10, 0, 0, 1, 1) end
  -- Objects made inside the loop (the list grows under it).
  local seen, made = 0, 0
  for object in FIELD:GetObjects() do
    seen = seen + 1
    for j = 1, 20 do
      made = made + 1
      FIELD:CreateObject("made" .. made, CreateEmptyAnimation(4, 4), 50, 50, 0, 0, 1, 1)
    end
    object:GetName()
  end
  Log("loop with CreateObject: " .. seen .. " seen, " .. made .. " made")
  -- Objects deleted inside the loop (the list shrinks under it).
  local names = {}
  for object in FIELD:GetObjects() do
    names[#names + 1] = object:GetName()
    FIELD:DeleteObject(object:GetName())
  end
  Log("loop with DeleteObject: " .. #names .. " seen, " .. tostring(FIELD:HasObject("start2")))
  FIELD:CreateObject("last", CreateEmptyAnimation(4, 4), 10, 10, 0, 0, 1, 1)
  KEPT = FIELD:GetObjects()
  LEVEL:Destroy()
  FIELD:Destroy()
end

-- The loop kept after the level is gone.
function UseKept()
  Log("kept loop after the level went: " .. Outcome(function()
    local object = KEPT()
    return object and object:GetName()
  end))
end

function StartApplication()
  CreateScriptedScreen("data/Scripts/Stage.lua", "CStage")
  Records()
  Particles()
  Objects()
end
