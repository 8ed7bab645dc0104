-- The screen of one case: its control at (300, 300), the screen its
-- listener; the button callbacks count and do the case's deed where it says.
local Case = {}
local Object = { __index = function(self, key) return Case[key] or function() end end }

local function Place(control, parent)
  control:AttachTo(parent)
  control:SetXY(300, 300)
  if CASE.control ~= "listbox" then control:SetAction("CaseAction") end
  return control
end

function CCase(className, screen)
  local self = setmetatable({ screen = screen }, Object)
  local parent = screen
  if CASE.nested then
    -- A group inside the screen: the control is the screen's grandchild.
    parent = CreateAutoRegisterEntity()
    parent:AttachTo(screen)
  end
  PARENT = parent
  if CASE.control == "button" then
    CONTROL = Place(CreateButton("bUp", "bOver", "bDown", "b", screen), parent)
    CONTROL:DisableIfHidden(CASE.hiddenDisabled == true)
  elseif CASE.control == "slider" then
    CONTROL = CreateSlider()
    CONTROL:SetRect(0, 0, 128, 16)
    Place(CONTROL, parent)
    CONTROL:SetBackgroundTexture("data\\Texture\\button_down.png")
  elseif CASE.control == "checkbox" then
    CONTROL = CreateCheckBox()
    CONTROL:SetRect(0, 0, 32, 32)
    Place(CONTROL, parent)
    CONTROL:SetOffTexture("data\\Texture\\button_up.png")
  elseif CASE.control == "text" then
    CONTROL = CreateTextEntityWOLocalization("data/Font/blocks.fnt", "TEXT")
    CONTROL:SetRect(0, 0, 100, 30)
    Place(CONTROL, parent)
  elseif CASE.control == "listbox" then
    CONTROL = CreateListBoxEntityEx("list", screen)
    Place(CONTROL, parent)
    CONTROL:SetRectSize(100, 100)
  end
  return self
end

function Case:OnDefaultButtonPress(name)
  CountEvent("press")
  if CASE.on == "press" then Do() end
end
function Case:OnDefaultButtonDepress(name)
  CountEvent("depress")
  if CASE.on == "depress" then Do() end
end
function Case:OnDefaultButtonMouseEnter(name)
  if CASE.on == "enter" then Do() end
end
function Case:OnListboxClicked(name, text) CountEvent("clicked") end
