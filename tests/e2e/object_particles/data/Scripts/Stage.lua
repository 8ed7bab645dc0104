-- A scripted screen with two blue 16 x 16 objects, each carrying a system of
-- still, opaque green dots (16 x 16) that live ten seconds: "lamp" keeps its
-- system in its middle, the system of "key" jumps to a point of the picture
-- every frame (within 8 pixels of its middle, so a dot always covers it).
-- input.txt moves both objects down by 300 pixels.
Stage = {}
Stage.__index = Stage

local PARTICLES = "data\\Particles\\burst.psi"

local function Square()
  local picture = CreateAnimationByTextureName("data\\Texture\\white.png")
  picture:SetTextureRect(0, 0, 16, 16)
  picture:SetHotSpot(8, 8)
  SetSpriteColor(picture, "0xFF0000FF")
  return picture
end

function CStage(className, screen)
  local self = setmetatable({ screen = screen }, Stage)
  self.lamp = screen:CreateObject("lamp", Square(), 200, 200, 0.5, 0, 1, 1)
  self.lamp:AddParticleSystem(PARTICLES, "dotSprite", false)
  self.key = screen:CreateObject("key", Square(), 500, 200, 0.5, 0, 1, 1)
  self.key:AddParticleSystem(PARTICLES, "dotSprite", true)
  STAGE = self
  return self
end

function Stage:OnDefaultUpdate(dt) end
function Stage:OnDefaultBeforeDestroy() end
