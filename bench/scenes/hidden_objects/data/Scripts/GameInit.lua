-- The speed benchmark's hidden-object scene (bench/speed/rows_scene.py): one level
-- built the way the sample's level is, shown full screen in the desktop-scaled
-- mode (app.ini). The benchmark writes its pictures, particle file, movie, fonts
-- and "data/Scripts/Layout.lua" (the places of everything) into a copy of this
-- folder, and moves the mouse over the play field every frame.
dofile("data/Scripts/Layout.lua")
dofile("data/Scripts/Levels/Kit.lua")
SetStringTable("data\\Texts\\strings.txt")

function InitResources() end

function StartApplication()
  load_level("Bench", "data/Scripts/Levels/Bench.lua")
end

function AppFocusLost() end
function AppFocusGain() end
