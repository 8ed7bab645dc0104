-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
-- No InitResources: calling it is reported like any script error.
function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF304050", -1000)
  error("StartApplication failed & went on")
end
