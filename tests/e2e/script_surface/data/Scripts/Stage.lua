-- A scripted screen whose objects are stepped by frames effectors. Each object
-- shows an 11-frame strip (frame i: red 25 i, green 255 - 25 i, blue 128),
-- drawn twice its size.
Stage = {}
Stage.__index = Stage

local function Strip()
  local picture = CreateAnimationByTextureName("data\\Texture\\strip11.png")
  picture:SetTextureRect(0, 0, 16, 16)
  picture:SetOrigWidth(176)
  picture:SetFrames(11)
  picture:SetSpeed(12)  -- its own animation runs until an effector takes it over
  picture:SetHotSpot(8, 8)
  return picture
end

local function Effector(object, keys)
  local fx = CreateFramesEffector()
  for _, key in ipairs(keys) do fx:SetKey(key[1], key[2]) end
  fx:AttachToGameObject(object)
  assert(not object:GetAnimation():IsPlaying(), "the effector stops the picture's own animation")
  assert(fx:Play(), "the effector plays on a screen's object")
  return fx
end

function CStage(className, screen)
  local self = setmetatable({ screen = screen }, Stage)
  -- Keys (0, 0) and (1, 10): frame 10 after about a second, where it stays.
  self.door = screen:CreateObject("door", Strip(), 100, 100, 0.5, 0, 2, 2)
  self.doorFx = Effector(self.door, { { 0, 0 }, { 1, 10 } })
  -- A key past the last frame is never reached: the picture steps on, round
  -- and round, 13 frames a second.
  self.wheel = screen:CreateObject("wheel", Strip(), 200, 100, 0.5, 0, 2, 2)
  self.wheelFx = Effector(self.wheel, { { 0, 0 }, { 1, 13 } })
  STAGE = self
  return self
end

function Stage:OnDefaultUpdate(dt) end
function Stage:OnDefaultBeforeDestroy() end
