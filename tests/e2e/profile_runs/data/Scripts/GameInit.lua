-- Players made in one run and read back by the next.
function InitResources()
end

function StartApplication()
  Log("load result [" .. GM.last_players_load_result_ .. "]")
end

function MakePlayers()
  GM:AddPlayer("Alice")
  GM:AddPlayer("Bob")
  GM:SetCurrPlayer("Bob")
  local state = GM:GetCurrPlayer().gameState
  state:AddState("Found", "Key")
  state:AddState("Found", "Lamp")
  state:SetState("Chapter", "2", "CE")
  GM:SetMusicVolume(0.3)
  GM:SetSoundVolume(0.8)
  GM:SetShowCustomCursor(false)
  Log("saved " .. tostring(GM:SavePlayers()))
end

function ReportPlayers()
  local players = GM:GetPlayers()
  local names = ""
  for i = 0, players:size() - 1 do
    names = names .. players:get(i).name .. ";"
  end
  local current = GM:GetCurrPlayer()
  local found = current.gameState:GetState("Found")
  Log("players " .. names .. " current " .. current.name)
  Log("found " .. found:Get(0) .. "," .. found:Get(1) .. " chapter " ..
      current.gameState:GetState("Chapter", "CE"):Get(0))
  Log(string.format("music %.9g sound %.9g voice %.9g cursor %s", GM:GetMusicVolume(), GM:GetSoundVolume(),
                    GM:GetVoiceVolume(), tostring(GM:GetShowCustomCursor())))
  Log("lookup " .. GM:GetPlayer("alice").name)
  Log("full " .. tostring(GM:GetFullScreen()) .. " wide " .. tostring(GM:GetWidescreen()))
end

-- Script-side rules: the live player list, caller errors, the default tag.
function ScriptRules()
  local list = GM:GetPlayers()
  local before = list:size()
  GM:AddPlayer("Carol")
  Log("live list " .. before .. " -> " .. list:size() .. " count " .. GM:GetProfilesCount())
  Log("add again " .. tostring(GM:AddPlayer("Carol")) .. " delete " .. tostring(GM:DeletePlayer("Carol")))
  Log("default tag " .. DEFAULT_TAG_NAME)
  local s = CGameState("")
  s:AddState("Multi", "a")
  s:AddState("Multi", "b")
  s:SetState("Multi", "c")
  Log("multi " .. s:GetState("Multi"):GetSize() .. " missing " .. tostring(s:GetState("None")))
  Log("out of range " .. tostring(pcall(function() return s:GetState("Multi"):Get(2) end)))
  Log("remove missing " .. tostring(pcall(function() s:RemoveStateValue("None", "x") end)))
  Log("player out of range " .. tostring(pcall(function() return list:get(9) end)))
  Log("unknown select " .. tostring(GM:SetCurrPlayer("Nobody")) .. " current " .. GM:GetCurrPlayer().name)
  Log("precache " .. tostring(pcall(function() PreCacheDirectory("data/NoSuchFolder") end)))
end
