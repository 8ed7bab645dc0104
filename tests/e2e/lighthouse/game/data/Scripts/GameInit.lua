-- The Lighthouse Keeper: the game's functions. The engine runs this file once the
-- game manager (GM) exists, then calls InitResources and StartApplication.

-- The text table, loaded first: a table cut short is reported once this file has run.
SetStringTable("data/Text/strings.txt")

FONT = "data/Font/pixel.fnt"
LEVEL_NAME = "Lighthouse"
PLAYER_NAME = "Keeper"

dofile("data/Scripts/Screens/Base.lua")
dofile("data/Scripts/Title.lua")
dofile("data/Scripts/Mistakes.lua")

-- The player's saved progress: the states of the tag "Lighthouse".
function Progress()
  local player = GM:GetCurrPlayer()
  if player == nil then
    return nil
  end
  return player.gameState
end

function IsDone(name)
  local state = Progress()
  return state ~= nil and state:HasState(name, LEVEL_NAME)
end

function MarkDone(name)
  local state = Progress()
  if state ~= nil then
    state:SetState(name, "yes", LEVEL_NAME)
    GM:SavePlayers()
  end
end

function InitResources()
  LoadSound("click", "data/Sounds/click.wav")
  LoadSound("chime", "data/Sounds/chime.wav")
end

function StartApplication()
  -- One player, made at the first start and chosen again at every start.
  if GM:GetPlayer(PLAYER_NAME) == nil then
    GM:AddPlayer(PLAYER_NAME)
  end
  GM:SetCurrPlayer(PLAYER_NAME)
  local found = {}
  for _, name in ipairs({ "lantern", "map", "compass", "key", "chest" }) do
    if IsDone(name) then
      table.insert(found, name)
    end
  end
  Log("progress read back: " .. (#found > 0 and table.concat(found, ",") or "none"))
  Title.Show()
end

function GetLevelResourcePath(level)
  return "data/Texture"
end

-- The window and the engine's messages.
function AppFocusLost() end
function AppFocusGain() end
function FullScreenChange() end
function DisplayMessage(title, text)
  Log("message: " .. title .. ": " .. text)
end
function ProcessConsoleCommand(console, line)
  return ""
end
