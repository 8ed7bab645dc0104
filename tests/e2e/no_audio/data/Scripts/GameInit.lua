-- Flat shapes of the sample game's scene helpers (sprite entities).
dofile("../../../data/Scripts/Sample/Scene.lua")
function InitResources() end
function StartApplication() Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF102030", -1000) end
