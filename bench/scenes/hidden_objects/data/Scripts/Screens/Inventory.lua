-- The inventory: three empty slots at the right end of the task panel.

InventoryScreen = {}
InventoryScreen.__index = InventoryScreen

function CInventory(className, screen)
  local inventory = setmetatable({ screen = screen }, InventoryScreen)
  screen:SetZ(3)
  for i, slot in ipairs(LAYOUT.slots) do
    local name = "Slot" .. i
    screen:CreateObject(name, LevelKit.Picture(slot.file, slot.w, slot.h), slot.x, slot.y, 0, 0, 1, 1)
    screen:IgnoreOnTestPoint(name)
  end
  return inventory
end

LevelKit.Answer(InventoryScreen, LevelKit.SCREEN_CALLBACKS)
