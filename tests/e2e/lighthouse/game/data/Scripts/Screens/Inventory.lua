-- The level's inventory: the key, once taken, lies at the bottom left; a click
-- on it puts it in the player's hand (the play field's tool).
Inventory = setmetatable({}, ScreenBase)
Inventory.__index = Inventory

function CInventory(className, screen)
  return ScreenBase.New(Inventory, screen)
end

function Inventory:ShowKey()
  self.screen:CreateObject("inv_key", CreateAnimationByTextureName("data/Texture/key_icon.png"), 60, 735, 20, 0, 1, 1)
end

function Inventory:RemoveKey()
  self.screen:DeleteObject("inv_key")
end

function Inventory:OnObjectMouseDown(object)
  if object:GetName() == "inv_key" then
    play_field:SetTool("key")
    object:SetScale(1.25)
    Log("the key is in hand")
  end
end
