-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
-- A developer console session typed with injected keys: Tab completion, a
-- command that makes an entity, one that writes the entity tree into the log,
-- a script that waits in BlockExecution until "y" is entered, and "quit".

function RegisterConsoleCommands()
  Console:RegisterCommand("spawn")
  Console:RegisterCommand("tree")
  Console:RegisterCommand("block")
  Console:RegisterCommand("quit")
end

local function Spawn(name)
  local e = CreateAutoRegisterEntity()
  e:SetName(name)
  return "spawned " .. name
end

function BlockHere()
  Console:BlockExecution()
  BLOCK_DONE = true
  MouseHolder:SetName("AfterBlock")  -- an entity already in the list
  PrintEntityHierarchy()
end

function ProcessConsoleCommand(console, line)
  local words = ExplodeString(" ", line)
  local command = words:get(0)
  if command == "spawn" then return Spawn(words:get(1)) end
  if command == "tree" then PrintEntityHierarchy() return "" end
  if command == "block" then GTimerDoString("BlockHere()", 0) return "blocking" end
  if command == "quit" then APP:Exit() return "bye" end
  return "unknown command: " .. line
end

function InitResources()
  assert(Console ~= nil and Console:IsVisible() == false, "console made and hidden")
end

function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFFFFFFFF", -1000)
end
