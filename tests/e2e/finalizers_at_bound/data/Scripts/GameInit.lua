-- Finalizers that fail at the scripts' memory bound (app.ini: 24 MB), frame
-- after frame: objects of a Lua class whose __finalize keeps 64 KB, 20,000
-- made each frame, or proxies whose __gc makes two more each. The game goes
-- on, frame after frame, and ends on its close box, an os.exit or SIGTERM.
function InitResources() end

finalized = 0

-- Each keeps a table of 4096 numbers (64 KB): at the bound its finalizer
-- gets "not enough memory".
kept = {}
KEEP = true
made = 0
class 'Keeper'
function Keeper:__init() made = made + 1 end
function Keeper:__finalize()
  finalized = finalized + 1
  if KEEP then
    local t = {}
    for i = 1, 4096 do t[i] = i end
    kept[#kept + 1] = t
  end
end
function MakeKeepers()
  for i = 1, 20000 do Keeper() end
end

-- Each holds a table of 4096 numbers (64 KB), and its finalizer needs as
-- much for a moment: at the bound the memory is held by the objects whose
-- finalizers are due (an object is destroyed after its finalizer).
class 'Holder'
local function table64()
  local t = {}
  for i = 1, 4096 do t[i] = i end
  return t
end
function Holder:__init() made = made + 1; self.held = table64() end
function Holder:__finalize()
  table64()
  finalized = finalized + 1
end
function MakeHolders()
  for i = 1, 2000 do Holder() end
end

-- Each makes two proxies with the same finalizer.
local function twice()
  finalized = finalized + 1
  for i = 1, 2 do getmetatable(newproxy(true)).__gc = twice end
end

function StartApplication()
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/Loop.lua", "Loop"))
end

-- Values made each frame by `mode` ("class", "holding" or "doubling"); at
-- frame `at` (from the first) the game is asked to end by `request`: "exit"
-- (os.exit(5)) or "sigterm" (a request to end the program, as a desktop's
-- logout sends it); the close box comes from the runner's input. "free" lets
-- go of what the finalizers kept instead, collects, and makes no more: 10
-- frames later rows say whether the memory came free and finalizers ran
-- again. "stop" only makes no more: 60 frames later the same rows.
function Start(mode, request, at)
  MODE = mode
  if mode == "doubling" then getmetatable(newproxy(true)).__gc = twice end
  END_AT = at
  local stat = io.open("/proc/self/stat")
  local kill = "kill -TERM " .. stat:read("*n")
  stat:close()
  if request == "exit" then
    END = function() os.exit(5) end
  elseif request == "sigterm" then
    END = function() os.execute(kill) end
  elseif request == "free" or request == "stop" then
    -- Nothing here takes script memory before the collection.
    END = function()
      MODE = false
      if request == "free" then
        KEEP, kept = false, nil
        collectgarbage()
      end
      finalizedAtEnd = finalized
    end
    REPORT_AT = at + (request == "free" and 10 or 60)
    REPORT = function()
      collectgarbage()  -- what is garbage now, not what waits for a finalizer
      Log("the memory came free: " .. tostring(collectgarbage("count") < 12 * 1024))
      Log("finalizers ran again: " .. tostring(finalized > finalizedAtEnd))
    end
  end
end
