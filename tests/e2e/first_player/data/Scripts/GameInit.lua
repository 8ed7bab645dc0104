-- A first start (no players file) with app.ini asking for a window and volumes
-- of 0.2 and 0.3: the players' load puts the game at volumes 0.5 and full
-- screen, and a new player takes those. In the runner the mouse is outside the
-- window for the pointer tracking: the first frame hides the game's cursor,
-- also after a player was made current in StartApplication; a player made
-- current later brings it back.
function InitResources() end

function Settings(label)
  Log(string.format("%s: sound %.2f, music %.2f, full screen %s, cursor mode %d", label, GM:GetSoundVolume(),
                    GM:GetMusicVolume(), tostring(APP:IsFullScreen()), APP:GetCursorMode()))
end

function StartApplication()
  Settings("no player")
  GM:AddPlayer("First")
  GM:SetCurrPlayer("First")
  Settings("first player")
end

function Later()
  GM:AddPlayer("Second")
  GM:SetCurrPlayer("Second")
  Settings("second player")
end

function AppFocusLost() end
function AppFocusGain() end
function FullScreenChange() end
