-- Scripts that make the engine hold more every frame, until the process's
-- memory runs out (runs.sh starts the game under an address-space limit).
function InitResources() end

function StartApplication()
  GM:AddPlayer("Ann")
  GM:AddPlayer("Big")
  GM:SetCurrPlayer("Ann")
  GM:GetCurrPlayer().gameState:SetState("Progress", "saved at the start")
  GM:GetPlayer("Big").gameState:SetState("Progress", "saved at the start")
  GM:SavePlayers()
end

kept = {}

-- The process's address space now, in kB, for runs.sh to set its limit above it.
function WriteAddressSpace(path)
  local status = io.open("/proc/self/status"):read("*a")
  local file = io.open(path, "w")
  file:write(status:match("VmSize:%s*(%d+)"))
  file:close()
end

-- 64,000 sprite entities a frame, every one kept.
function Entities()
  for i = 1, 64000 do kept[#kept + 1] = CreateSpriteEntity() end
  GTimerDoString("Entities()", 0)
end

-- 64 blank pictures of 2048 x 2048 a frame, every one kept.
function Pictures()
  for i = 1, 64 do kept[#kept + 1] = CreateEmptyAnimation(2048, 2048) end
  GTimerDoString("Pictures()", 0)
end

-- Values of 1 MB added to one player's state, 16 a frame, every one kept: its
-- file would be far larger than a save may hold.
local megabyte = string.rep("x", 1024 * 1024)
function Grown()
  local state = GM:GetPlayer("Big").gameState
  for i = 1, 16 do state:AddState("Blob", megabyte) end
  GTimerDoString("Grown()", 0)
end

-- Progress made after the last save, then the bomb on the global timer (it
-- runs in each frame's update).
function Start(bomb)
  GM:GetCurrPlayer().gameState:SetState("Progress", "made before the memory ran out")
  GTimerDoString(bomb .. "()", 0)
end
