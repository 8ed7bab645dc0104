-- Player profiles of the sample game. The game manager ("GM") keeps the players
-- and saves them (at exit, and whenever SampleProfiles.Save is called); the
-- current player's options (volumes, full screen, cursor) come back at the next
-- start. Screens call the functions below.

SampleProfiles = {}

-- The names of the players, in creation order.
function SampleProfiles.Names()
  local names = {}
  local players = GM:GetPlayers()
  for i = 0, players:size() - 1 do
    names[#names + 1] = players:get(i).name
  end
  return names
end

-- Creates and selects a player. The result is true, or false and why not, in
-- words for the player (true and a warning when the profiles could not be saved).
function SampleProfiles.Create(name)
  if name == nil or name == "" then return false, "Type a name first." end
  if GM:GetPlayer(name) ~= nil then return false, "There is a player named " .. name .. " already." end
  -- The game manager refuses what it cannot keep (a name whose saved files would
  -- be another player's, for one).
  if not GM:AddPlayer(name) then return false, "The name " .. name .. " cannot be used: choose another one." end
  GM:SetCurrPlayer(name)
  if not SampleProfiles.Save() then return true, "The profiles could not be saved." end
  return true
end

function SampleProfiles.Select(name)
  GM:SetCurrPlayer(name)
  local current = GM:GetCurrPlayer()
  return current ~= nil and current.name == name
end

function SampleProfiles.Delete(name)
  return GM:DeletePlayer(name) and SampleProfiles.Save()
end

function SampleProfiles.Current()
  local current = GM:GetCurrPlayer()
  return current and current.name or ""
end

function SampleProfiles.Save()
  local saved = GM:SavePlayers()
  if not saved then Log("the profiles could not be saved") end
  return saved
end

-- Options of the current player; each change is kept in the player's file.
SampleOptions = {}

function SampleOptions.SetMusicVolume(v) GM:SetMusicVolume(v) end
function SampleOptions.SetSoundVolume(v) GM:SetSoundVolume(v) end
function SampleOptions.SetVoiceVolume(v) GM:SetVoiceVolume(v) end
function SampleOptions.SetFullScreen(on) GM:SetFullScreen(on) end
function SampleOptions.SetCustomCursor(on) GM:SetShowCustomCursor(on) end

-- At start: report a damaged save, make a first player when there is none, and
-- count the current player's starts in its game state.
local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  local problem = GM.last_players_load_result_
  if problem ~= "" then Log("profiles: " .. problem) end
  if GM:GetCurrPlayer() == nil then
    local names = SampleProfiles.Names()
    if #names > 0 then
      GM:SetCurrPlayer(names[1])
    else
      SampleProfiles.Create("Player")
    end
  end
  -- A refused name leaves no player: the game goes on without one.
  if GM:GetCurrPlayer() == nil then
    Log("profiles: no player to play as")
    return
  end
  local state = GM:GetCurrPlayer().gameState
  local starts = 1
  if state:HasState("Starts", "Sample") then starts = tonumber(state:GetState("Starts", "Sample"):Get(0)) + 1 end
  state:SetState("Starts", tostring(starts), "Sample")
  Log(string.format("profile %s, start %d, music %.2f, sound %.2f", SampleProfiles.Current(), starts,
                    GM:GetMusicVolume(), GM:GetSoundVolume()))
  Scene.Text("SystemFont", SCR_W - 16, 32, 1,
             string.format("Profile: %s (start %d)", SampleProfiles.Current(), starts))
end
