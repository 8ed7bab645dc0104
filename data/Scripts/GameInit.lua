-- Run by the game manager when it is created, before "InitResources" and
-- "StartApplication".

function InitResources()
end

function StartApplication()
  -- The first screen: a clear colour and a few quads.
  SampleBackground(SAMPLE_BACKGROUND)
  SampleQuad(112, 184, 240, 400, "0xFFE8B04A")
  SampleQuad(392, 184, 240, 400, "0xFF4AA8E8")
  SampleQuad(672, 184, 240, 400, "0xFF6CCB5F")
  SampleQuad(0, 700, SCR_W, 68, "0xC0000000")
end

function AppFocusLost()
end

function AppFocusGain()
end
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
dofile("data/Scripts/Screens/Title.lua")
