-- The inventory of a level: three slots at the right end of the task panel.
-- Every level screen makes it (class "CInventory"). A level puts things in
-- (Add); a click on a thing picks it up as the play field's tool, and it follows
-- the mouse until it is used (Remove), put back with the right button or by a
-- click on empty space (PutBack).

local TEX = "data/Texture/Level/"
local SLOT_X = { 765, 864, 963 }
local SLOT_Y = SCR_H - 59
local RIGHT_BUTTON = 2

InventoryScreen = {}
InventoryScreen.__index = InventoryScreen

-- The class function the level screen calls: (class name, the inventory screen).
function CInventory(className, screen)
  local inventory = setmetatable({ screen = screen, items = {}, held = nil }, InventoryScreen)
  screen:SetZ(3)
  for i, x in ipairs(SLOT_X) do
    local name = "Slot" .. i
    screen:CreateObject(name, LevelKit.Picture(TEX .. "slot.png", 88, 88), x, SLOT_Y, 0, 0, 1, 1)
    screen:IgnoreOnTestPoint(name)
  end
  return inventory
end

function InventoryScreen:Has(name)
  return self.items[name] ~= nil
end

-- Puts a thing (a picture file w x h) into the first free slot.
function InventoryScreen:Add(name, file, w, h)
  if self.items[name] then return end
  for i, x in ipairs(SLOT_X) do
    local taken = false
    for _, item in pairs(self.items) do taken = taken or item.slot == i end
    if not taken then
      local object = self.screen:CreateObject(name, LevelKit.Picture(file, w, h), x, SLOT_Y, 1, 0, 0.9, 0.9)
      self.items[name] = { object = object, slot = i }
      Log("inventory: added " .. name)
      return
    end
  end
end

-- A thing is used up: it leaves the inventory (and the play field's tool).
function InventoryScreen:Remove(name)
  if not self.items[name] then return end
  if self.held == name then
    self.held = nil
    play_field:SetTool("")
  end
  self.items[name] = nil
  self.screen:DoNotIgnoreOnTestPoint(name)
  self.screen:DeleteObject(name)
  Log("inventory: removed " .. name)
end

-- The held thing goes back to its slot.
function InventoryScreen:PutBack()
  local name = self.held
  if not name then return end
  self.held = nil
  play_field:SetTool("")
  local item = self.items[name]
  item.object:SetXY(SLOT_X[item.slot], SLOT_Y)
  item.object:SetZ(1)
  self.screen:DoNotIgnoreOnTestPoint(name)
  Log("inventory: put back " .. name)
end

function InventoryScreen:OnObjectMouseDown(object)
  local name = object:GetName()
  if self.held or not self.items[name] then return end
  self.held = name
  play_field:SetTool(name)
  -- The held thing must not hide the play field below it from the mouse.
  self.screen:IgnoreOnTestPoint(name)
  object:SetZ(10)
  self:Follow()
  Log("inventory: took " .. name)
end

-- The held thing hangs at the mouse, its left end at the pointer.
function InventoryScreen:Follow()
  local item = self.items[self.held]
  local mouse = GetMousePos()
  item.object:SetXY(mouse.x + 30, mouse.y + 8)
end

function InventoryScreen:OnDefaultUpdate(dt)
  if not self.held then return end
  if Input_KeyDown(RIGHT_BUTTON) then
    self:PutBack()
  else
    self:Follow()
  end
end

LevelKit.Answer(InventoryScreen, LevelKit.SCREEN_CALLBACKS)
