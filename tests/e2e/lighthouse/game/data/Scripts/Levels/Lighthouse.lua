-- The lighthouse room: three things to find (a lantern, a map, a compass), a key
-- to take into the inventory and a chest that the key opens. Every find is saved
-- in the player's state at once, so a later start shows the room as it was left.

local ITEMS = {
  { name = "lantern", file = "data/Texture/lantern.png", x = 180, y = 500 },
  { name = "map", file = "data/Texture/map.png", x = 470, y = 330 },
  { name = "compass", file = "data/Texture/compass.png", x = 860, y = 420 },
}
local KEY = { x = 330, y = 640 }
local CHEST = { x = 680, y = 600 }
local PANEL = { x = 960, y = 730 }
local FLIGHT = 0.6

LighthouseLevel = {}
LighthouseLevel.__index = LighthouseLevel

-- load_level calls the global function named like the level: its result is the
-- level's script object.
function Lighthouse(name)
  local level = setmetatable({ name = name, finds = 0 }, LighthouseLevel)
  level:Build()
  return level
end

function LighthouseLevel:Build()
  self.screen = play_field:GetLevelScreen()
  self.inventory = self.screen:GetInventory():GetAssociatedLuaObject()

  play_field:CreateObject("room", CreateAnimationByTextureName("data/Texture/room.png"), 512, 384, 0, 0, 1, 1)
  play_field:IgnoreOnTestPoint("room")

  local task = CTask("TASK_FIND")
  local listed = 0
  for _, item in ipairs(ITEMS) do
    if IsDone(item.name) then
      self.finds = self.finds + 1
    else
      play_field:CreateObject(item.name, CreateAnimationByTextureName(item.file), item.x, item.y, 1, 0, 1, 1)
      task:AddObject(item.name)
      listed = listed + 1
    end
  end
  if listed > 0 then
    self.screen:AddTask(task)
  end

  if not IsDone("key") then
    play_field:CreateObject("key", CreateAnimationByTextureName("data/Texture/key.png"), KEY.x, KEY.y, 1, -20, 1, 1)
  elseif not IsDone("chest") then
    self.inventory:ShowKey()
  end
  local chest = IsDone("chest") and "data/Texture/chest_open.png" or "data/Texture/chest_closed.png"
  play_field:CreateObject("chest", CreateAnimationByTextureName(chest), CHEST.x, CHEST.y, 1, 0, 1, 1)

  self.counter = CreateTextEntityWOLocalization(FONT, "")
  self.counter:AttachTo(self.screen)
  self.counter:SetXY(900, 40)
  self.counter:SetZ(20)
  self:ShowCount()
end

function LighthouseLevel:ShowCount()
  self.counter:SetText(GetString("FOUND") .. self.finds .. "/" .. #ITEMS)
end

function LighthouseLevel:Say(key)
  if self.message == nil then
    self.message = CreateTextEntity(FONT, key)
    self.message:AttachTo(self.screen)
    self.message:SetXY(512, 120)
    self.message:SetZ(20)
  else
    self.message:SetText(GetString(key))
  end
end

function LighthouseLevel:IsComplete()
  return self.finds == #ITEMS and IsDone("chest")
end

function LighthouseLevel:OnDefaultLoaded()
  Log("level loaded: " .. (#ITEMS - self.finds) .. " to find")
  if self:IsComplete() then
    self:Say("LEVEL_DONE")
    Log("the level was completed before")
  end
end

function LighthouseLevel:OnObjectMouseDown(object, button)
  local name = object:GetName()
  if self.screen:IsTaskObject(name) then
    play_field:OnObjectFound(object)
  elseif name == "key" then
    play_field:DeleteObject("key")
    self.inventory:ShowKey()
    PlaySound("click")
    MarkDone("key")
    Log("key taken")
  elseif name == "chest" and not IsDone("chest") then
    self:Say("USE_KEY")
  end
end

function LighthouseLevel:OnDefaultToolApply(tool, object)
  if tool == "key" and object ~= nil and object:GetName() == "chest" then
    self:OpenChest(object)
  end
end

function LighthouseLevel:OpenChest(chest)
  chest:ReplaceAnimation(CreateAnimationByTextureName("data/Texture/chest_open.png"))
  self.sparks = chest:AddParticleSystem("data/Particles/sparkle.psi", "sparkSprite", false)
  local chime = CreateSoundEntity("chime")
  chime:AttachTo(self.screen)
  chime:PlaySound(false)
  play_field:SetTool("")
  self.inventory:RemoveKey()
  MarkDone("chest")
  Log(string.format("chest opened: sparks %s, chime of %.2f s", tostring(self.sparks ~= nil), chime:GetDuration()))
  self:CheckComplete()
end

function LighthouseLevel:CheckComplete()
  if self:IsComplete() then
    self:Say("LEVEL_DONE")
    Log("level complete")
    GTimerDoString("Lighthouse_BackToTitle()", 2)
  end
end

function Lighthouse_BackToTitle()
  play_field:GetLevelScreen():DestroySelf()
  Title.Show()
end

-- The additional logic of finds: the level object is its own.
function LighthouseLevel:GetAdditionalLogic()
  return self
end

function LighthouseLevel:CreateFlyAnim(object)
  local flight = CreateAnimationEffector()
  flight:AttachTo(object)
  flight:SetKeysMode(1)
  flight:SetKey(1, 0, object:GetScrX())
  flight:SetKey(2, 0, object:GetScrY())
  flight:SetKey(1, FLIGHT, PANEL.x)
  flight:SetKey(2, FLIGHT, PANEL.y)
  flight:SetKey(5, 0, 1)
  flight:SetKey(5, FLIGHT, 0.3)
  flight:Play()
  PlaySound("click")
  return FLIGHT
end

function LighthouseLevel:IsAllTaskObjectsFound(object)
  for task in self.screen:GetTasks() do
    if task:GetNumberOfObjects() > 0 then
      return false
    end
  end
  return true
end

function LighthouseLevel:OnLastItemFound(name)
  Log("last find: " .. name)
end

function LighthouseLevel:OnObjectReachPanel(object)
end

function LighthouseLevel:OnDefaultObjectFound(object)
  MarkDone(object:GetName())
  Log("found " .. object:GetName())
end

function LighthouseLevel:OnDefaultObjectReachPanel(object)
  self.finds = self.finds + 1
  self:ShowCount()
  local name = object:GetName()
  if play_field:HasObject(name) then
    play_field:DeleteObject(name)
  end
end

function LighthouseLevel:OnDefaultAllItemsFound()
  Log("all three found")
  if not IsDone("chest") then
    self:Say("USE_KEY")
  end
  self:CheckComplete()
end

-- Callbacks this level does not need, answered so that none is reported missing.
function LighthouseLevel:OnDefaultDestroy() end
function LighthouseLevel:OnDefaultMouseMove(before, now) end
function LighthouseLevel:OnUpdateCursorOverObject(object) end
function LighthouseLevel:OnDefaultUpdate(dt) end
function LighthouseLevel:OnDefaultObjectMouseEnter(object) end
function LighthouseLevel:OnDefaultObjectMouseLeave(object) end
function LighthouseLevel:OnDefaultObjectMouseUp(object) end
function LighthouseLevel:OnDefaultToolFound(object) end
function LighthouseLevel:OnDefaultButtonPress(button) end
