-- The level "Shore": a blue rock (32 x 32, hot spot at its top-left corner) at
-- (400, 150) with a still particle system; a pebble (32 x 32, hot spot in its
-- middle) at (600, 450); a button of the level at (150, 400); a video at
-- (150, 150); a text field at (700, 150) and an editable one at (700, 300).
local Methods = {}
local Level = { __index = function(self, key) return Methods[key] or function() end end }

function Shore(name)
  local self = setmetatable({ name = name, screen = play_field:GetLevelScreen() }, Level)
  local rock = play_field:CreateObject("rock", Square(32, 32, "0xFF0000FF"), 400, 150, 0.5, 0, 1, 1)
  rock:AddParticleSystem("data\\Particles\\burst.psi", "dotSprite", false)
  local pebble = Square(32, 32, "0xFFFFFF00")
  pebble:SetHotSpot(16, 16)
  play_field:CreateObject("pebble", pebble, 600, 450, 0.5, 0, 1, 1)

  local hint = CreateButton("bUp", "bOver", "bDown", "hint", self.screen)
  hint:AttachTo(self.screen)
  hint:SetXY(150, 400)

  local video = CreateVideoEntity("data/Video/green.ogv", "", false)
  video:SetNumWorkerThreads(0)
  video:SetLoop(true)
  video:SetXY(150, 150)
  video:PlayVideo()

  local field = CreateTextField()
  field:SetAttribute("Font name", "data/Font/blocks.fnt")
  field:SetRect(0, 0, 200, 40)
  field:SetXY(700, 150)
  field:SetText("AB")
  local editing = CreateTextField()
  editing:SetAttribute("Font name", "data/Font/caret.fnt")
  editing:SetRect(0, 0, 200, 40)
  editing:SetXY(700, 300)
  editing:SetEditable(true)
  editing:SetText("AB")
  return self
end

local applies = 0
function Methods:OnDefaultToolApply(tool, object)
  applies = applies + 1
  Log("level: tool apply " .. applies .. ": '" .. tool .. "' on " .. (object and object:GetName() or "nothing"))
end
function Methods:OnDefaultButtonPress(name) Log("level: button " .. name) end
function Methods:OnObjectMouseDown(object, button) Log("level: pressed " .. object:GetName()) end
function Methods:OnDefaultObjectMouseUp(object)
  if object then Log("level: released over " .. object:GetName()) end
end
