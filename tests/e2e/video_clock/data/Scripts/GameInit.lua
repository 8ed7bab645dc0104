-- A video's clock under every kind of number a script gives it: each seek with
-- each playback speed, playing or paused, looping or not, on a video of its
-- own (data/Video/frames.ogv: 10 frames, 0.4 s), and then a step given to
-- "Update" by the script itself; the engine's frames run the clocks on (step
-- 0.04). Check() (input.txt, frame 20) reads every clock: within the clip,
-- standing where it was sought while paused or at a speed that is not above 0,
-- at the end of a video that does not loop and ran there, past where it was
-- sought on one that runs, at the start again on a looping one sought to its end
-- that stands. "SetOnLastFrame" on a video not yet played puts its
-- clock and its picture on the last frame.
function InitResources() end
function AppFocusLost() end
function AppFocusGain() end

local video = "data/Video/frames.ogv"
local nan, inf = 0 / 0, 1 / 0
-- (the strings: just past the end, and the end, of the video's duration)
local seeks = { nan, inf, -inf, 1e300, -1e300, -1, "past the end", "end", 0.2, 0 }
local speeds = { 1, 0, -1, nan, inf, 1e300, 3.4e38 }
local steps = { nan, inf, -inf, -1, 1e300, 3.4e38, 0.04 }
local cases = {}

local function Text(n)
  return type(n) == "string" and n or string.format("%g", n)
end

local function Make(loop, paused)
  local v = CreateVideoEntity(video, "", false)
  v:SetNumWorkerThreads(0)
  v:SetHideOnStop(false)
  v:SetLoop(loop)
  v:PlayVideo()
  if paused then v:PauseVideo() end
  return v
end

function StartApplication()
  for _, seek in ipairs(seeks) do
    for _, speed in ipairs(speeds) do
      for mode = 0, 3 do
        local loop, paused = mode % 2 == 1, mode >= 2
        local v = Make(loop, paused)
        local d = v:GetDuration()
        local at = seek == "end" and d or seek == "past the end" and d + 1e-6 or seek
        v:SetPlaybackSpeed(speed)
        v:Seek(at)
        local from = (at > 0) and math.min(at, d) or 0
        cases[#cases + 1] = { v = v, seek = seek, speed = speed, loop = loop, paused = paused, from = from }
      end
    end
  end
  for _, step in ipairs(steps) do
    for mode = 0, 1 do
      local v = Make(mode == 1, false)
      v:Seek(0.2)
      v:Update(step)
      cases[#cases + 1] = { v = v, step = step, loop = mode == 1, from = 0.2, speed = 1 }
    end
  end

  -- The last frame of a video not yet played: its clock and its picture.
  local last = CreateVideoEntity(video, "", false)
  last:SetNumWorkerThreads(0)
  last:SetHideOnStop(false)
  last:SetXY(512, 384)
  last:SetOnLastFrame()
  Log(string.format("last frame: %.2f of %.2f", last:GetTimePosition(), last:GetDuration()))
  last:PlayVideo()
end

-- What the clock of a case must read now; nil: anywhere within the clip.
local function Expected(c, d)
  local runs = not c.paused and c.speed == c.speed and c.speed > 0
  if not runs then
    -- (a looping video sought to its end starts again, and stands there)
    if c.loop and not c.paused and c.from >= d then return 0 end
    return c.from
  end
  if c.loop then return nil end
  if c.speed > 1 or c.from >= d then return d end  -- (an infinite speed as a float)
  return "moved"
end

function Check()
  local outside, wrong = 0, 0
  for _, c in ipairs(cases) do
    local t, d = c.v:GetTimePosition(), c.v:GetDuration()
    local want = Expected(c, d)
    local ok = true
    if not (t >= 0 and t <= d) then
      outside = outside + 1
      ok = false
    elseif want == "moved" then
      ok = t > c.from
    elseif want then
      ok = math.abs(t - want) < 1e-6
    end
    if not ok then
      if t >= 0 and t <= d then wrong = wrong + 1 end
      Log("clock case: seek " .. Text(c.seek or 0.2) .. ", speed " .. Text(c.speed) .. ", step " ..
          Text(c.step or 0.04) .. (c.paused and ", paused" or ", playing") .. (c.loop and ", loop" or "") ..
          ": " .. Text(t) .. " of " .. Text(d) .. ", expected " .. Text(want or "within"))
    end
  end
  Log("video clock: " .. #cases .. " cases, " .. outside .. " outside the clip, " .. wrong .. " not as expected")
end
