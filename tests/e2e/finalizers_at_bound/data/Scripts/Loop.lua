-- The screen whose update makes each frame the values of the mode Start
-- chose, notes the frame at which the scripts' memory came near its bound,
-- and asks the game to end (or frees memory) at the frame Start named. Nothing it does then
-- takes script memory: with a Lua class's finalizers waiting the memory stays
-- at its bound (a chunk the runner runs could not even be compiled).
frames = 0
atBound = nil
local nearBoundKB = 0.9 * 24 * 1024
class 'Loop'
function Loop:__init(name, screen) end
function Loop:OnDefaultUpdate(dt)
  frames = frames + 1
  local ok = true
  if MODE == "class" then
    ok = pcall(MakeKeepers)  -- refused at the bound: the rest of the loop goes
  elseif MODE == "holding" then
    ok = pcall(MakeHolders)
  elseif MODE == "doubling" and not atBound then
    collectgarbage()  -- finds the proxies the last frame's finalizers made
  end
  if not atBound and (not ok or collectgarbage("count") > nearBoundKB) then
    atBound = frames
    Log("the scripts' memory reached its bound")
  end
  if frames == END_AT then END() end
  if frames == REPORT_AT then REPORT() end
end
function Loop:OnDefaultGainFocus() end
function Loop:OnDefaultLostFocus() end
function Loop:OnDefaultBeforeDestroy() end
function Loop:OnDefaultDestroy() end
