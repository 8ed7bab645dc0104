-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
function InitResources()
  INIT_RESOURCES_RAN = true
end

function StartApplication()
  assert(INIT_RESOURCES_RAN, "InitResources runs before StartApplication")
  assert(SCR_W == 1024 and SCR_H == 768)
  Scene.Rect(0, 0, SCR_W, SCR_H, BACKGROUND, -1000)
  Scene.Rect(100, 100, 200, 100, "0xFFFF8000", -1000)
end
