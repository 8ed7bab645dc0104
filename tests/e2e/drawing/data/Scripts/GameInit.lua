-- Pictures over generated pictures (tools/gen/make_pictures.py), placed with the
-- sample game's picture helper (composition elements); expect.txt probes their pixels.
dofile("../../../data/Scripts/Sample/Scene.lua")

function InitResources()
end

local HALF_PI = math.pi / 2

function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF000040", -1000)
  -- A PNG with alpha: left half red, right half transparent.
  assert(Scene.Picture("data/Texture/half", 50, 50))
  -- Flipped and turned a quarter about its centre: blue above, green below.
  assert(Scene.Picture("data\\texture\\ARROW", 300, 100,
                       { hotX = 32, hotY = 16, flipX = true, rotation = HALF_PI }))
  -- Additive: grey added to a dark red quad.
  Scene.Rect(450, 50, 64, 64, "0xFF400000", -2)
  assert(Scene.Picture("data/Texture/grey", 450, 50, { blend = 0 }))
  -- Masked: white through a mask whose left half is opaque.
  assert(Scene.Picture("data/Texture/white", 600, 50, { mask = "data/Texture/mask" }))
  -- Four frames of 32 x 32 (red, green, blue, yellow) at 10 frames per second.
  assert(Scene.Picture("data/Texture/frames", 750, 50, { w = 32, h = 32, frames = 4, fps = 10, play = true }))
  -- Larger than permitted (warns, still drawn) and exactly permitted (no warning).
  assert(Scene.Picture("data/Texture/wide", 0, 740, { scale = 0.01 }))
  assert(Scene.Picture("data/Texture/square", 0, 750, { scale = 0.001 }))
  -- From a password-protected pack, which hides the red loose file.
  assert(RunnerAttachPack("data/Pack.zip", "tidesong"))
  assert(Scene.Picture("data/Texture/packed", 50, 200))
  -- A wrong password: the entry cannot be read, and the loose file is not used.
  assert(RunnerAttachPack("data/Locked.zip", "nope"))
  assert(not Scene.Picture("data/Texture/locked", 200, 200))
end
