-- Run by the game manager when it is created, before "InitResources" and
-- "StartApplication".

function InitResources()
end

function StartApplication()
end

function AppFocusLost()
end

function AppFocusGain()
end
dofile("data/Scripts/Sample/Scene.lua")
dofile("data/Scripts/Sample/Backdrop.lua")
dofile("data/Scripts/Sample/Texts.lua")
dofile("data/Scripts/Sample/Pictures.lua")
dofile("data/Scripts/Sample/Resources.lua")
dofile("data/Scripts/Sample/Entities.lua")
dofile("data/Scripts/Sample/App.lua")
dofile("data/Scripts/Sample/Profiles.lua")
dofile("data/Scripts/Sample/Audio.lua")
dofile("data/Scripts/Sample/Console.lua")
dofile("data/Scripts/Sample/Spline.lua")
dofile("data/Scripts/Sample/Preload.lua")
dofile("data/Scripts/Sample/Intro.lua")
dofile("data/Scripts/Levels/Kit.lua")
dofile("data/Scripts/Screens/Title.lua")
dofile("data/Scripts/Sample/Credits.lua")
