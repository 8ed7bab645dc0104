-- Run under a file-size limit (run.sh: `prlimit --fsize`), which refuses every
-- write past the limit as a full disk refuses it: a state file larger than the
-- limit is refused with its Warning row and leaves no temporary file; a player
-- whose state is larger is refused with its Error row, the players file written
-- all the same; then rows far beyond the limit flood Log.html, which takes what
-- fits and stays whole. The frames go on, and a later frame's small save is
-- written.

function InitResources() end
function AppFocusLost() end
function AppFocusGain() end

-- About `bytes` of state: values of 1000 letters.
local function BigState(state, bytes)
  local value = string.rep("x", 1000)
  for i = 1, bytes / 1000 do state:AddState("big", value) end
end

-- A text of its own per row, without digits (digits would make the rows one
-- place, which the log writes ten rows of at once), of about 8 KB.
local function Letters(n)
  local s = ""
  repeat
    s = s .. string.char(97 + n % 26)
    n = math.floor(n / 26)
  until n == 0
  return s
end

function StartApplication()
  local big = CGameState("")
  BigState(big, 2000000)
  big:Save("Saves\\big.xml")
  Log("big state file made: " .. tostring(IsFileExists("Saves\\big.xml")))

  GM:AddPlayer("Ann")
  GM:SetCurrPlayer("Ann")
  BigState(GM:GetCurrPlayer().gameState, 2000000)
  GM:AddPlayer("Bob")
  Log("players saved: " .. tostring(GM:SavePlayers()))

  for i = 1, 400 do
    local name = Letters(i)
    Log("flood row " .. name .. " " .. string.rep(name .. " ", 8000 / (#name + 1)))
  end
end

-- A frame after the flood (input.txt): a small file is still written.
function SaveAfterTheFlood()
  local small = CGameState("")
  small:AddState("Level", "3")
  small:Save("Saves\\after.xml")
end
