-- A developer console session typed with injected keys: Tab completion, a
-- command that makes an entity, one that writes the entity tree into the log,
-- a script that waits in BlockExecution until "y" is entered, and "quit".

function RegisterConsoleCommands()
  Console:RegisterCommand("spawn")
  Console:RegisterCommand("tree")
  Console:RegisterCommand("block")
  Console:RegisterCommand("quit")
end

-- A flat rectangle under everything else: a sprite entity without texture.
local function Rectangle(x, y, w, h, colour)
  local s = CreateSpriteEntity()
  s:SetSprite("")
  s:SetTextureRect(Rect(0, 0, w, h))
  s:SetHotSpot(0, 0)
  s:SetXY(x, y)
  s:SetColor(tonumber(colour))
  s:SetLayer(-1000)
  return s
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
  Rectangle(0, 0, SCR_W, SCR_H, "0xFFFFFFFF")
end
