-- Proxies with finalizers (__gc) by the million. Their finalizers run where
-- scripts run: at each frame's start, a bounded number, and inside newproxy
-- and collectgarbage when many are due, so memory stays flat as in Lua's own
-- collector. Before, every proxy with its stand-ins waited for the next
-- frame's start: 200,000 a frame gave long frames and "not enough memory",
-- 3,000,000 in one call ran out of memory, and finalizers that make two
-- proxies each held the frame's start for good.
function InitResources() end

ran = 0
local function counted() ran = ran + 1 end

-- The most the scripts held at the checks, in MB.
peak = 0
local function measure()
  peak = math.max(peak, collectgarbage("count") / 1024)
end

perFrame = 0
class 'Flood'
function Flood:__init(name, screen) end
function Flood:OnDefaultUpdate(dt)
  for i = 1, perFrame do
    local p = newproxy(true)
    getmetatable(p).__gc = counted
  end
  if perFrame > 0 then
    frames = (frames or 0) + 1
    measure()
  end
  if doubling then collectgarbage() end
end
function Flood:OnDefaultGainFocus() end
function Flood:OnDefaultLostFocus() end
function Flood:OnDefaultBeforeDestroy() end
function Flood:OnDefaultDestroy() end

function StartApplication()
  GM:SetCurrentScreen(CreateScriptedScreen("data/Scripts/GameInit.lua", "Flood"))
end

function MakeEachFrame(n) perFrame = n end

function ReportFrames()
  perFrame = 0
  Log("frames of proxies: " .. tostring(frames) .. ", finalized most: " .. tostring(ran >= (frames - 1) * 200000) ..
      ", held below 128 MB: " .. tostring(peak < 128))
end

function MakeInOneCall(n)
  local before = ran
  for i = 1, n do
    local p = newproxy(true)
    getmetatable(p).__gc = counted
    if i % 100000 == 0 then measure() end
  end
  Log("made in one call: " .. n .. ", finalized most in it: " .. tostring(ran - before >= n - 200000) ..
      ", held below 128 MB: " .. tostring(peak < 128))
end

-- Each finalizer makes two proxies with the same finalizer.
doubled = 0
local function twice()
  doubled = doubled + 1
  for i = 1, 2 do
    local p = newproxy(true)
    getmetatable(p).__gc = twice
  end
end
-- A whole collection each frame (to frame 20) finds the proxies the last
-- frame's finalizers made: 1, 2, 4, ... of them due at each frame's start,
-- until the bound of a frame's start (and of collectgarbage's) holds them.
function StartDoubling()
  local p = newproxy(true)
  getmetatable(p).__gc = twice
  doubling = true
end
function StopCollecting() doubling = false end
function ReportDoubling()
  measure()
  Log("doubling finalizers ran: " .. tostring(doubled > 50000) .. ", held below 256 MB: " .. tostring(peak < 256))
end
