-- The sample's profile screen: the players in a list box (a click selects one)
-- and a text field for a new player's name (Enter or "Create" makes it);
-- "Delete" removes the current player and its saved progress.

ProfileScreen = {}
ProfileScreen.__index = ProfileScreen

-- Opens the screen unless it is open already. Each screen shown is an object of
-- its own: its buttons act on their own screen, never on a later one.
function ProfileScreen.Show()
  if ProfileScreen.shown then return end
  local screen = ScreenKit.Open("Profile")
  local self = setmetatable({screen = screen}, ProfileScreen)
  ProfileScreen.shown = self
  ScreenKit.Text(screen, "Profiles", 0, -280):SetScale(1.2)

  local list = CreateListBoxEntityEx("Players", screen)
  list:AttachTo(screen)
  list:SetXY(0, -110)
  list:SetZ(1)
  list:SetRectSize(300, 200)
  list:SetLineHeight(40)
  list:SetFont(ScreenKit.FONT)
  list:SetColor("0xFF9AB8D0")
  self.list = list
  self:Fill()

  self.current = ScreenKit.Text(screen, "", 0, 20, "0xFFFFE080")
  self:ShowCurrent()

  ScreenKit.Text(screen, "New player:", 0, 80)
  local field = CreateTextField()
  field:AttachTo(screen)
  field:SetRect(0, 0, 300, 40)
  field:SetXY(0, 125)
  field:SetZ(1)
  field:SetAttribute("Font name", ScreenKit.FONT)
  field:SetMaxLength(16)
  field:SetEditable(true)
  field:SetAction("OnCreate", self)
  self.field = field

  ScreenKit.Button(screen, "ProfileCreate", "Create", -110, 200, self, "OnCreate")
  ScreenKit.Button(screen, "ProfileBack", "Back", 110, 200, self, "OnBack")
  ScreenKit.Button(screen, "ProfileDelete", "Delete", 0, 260, self, "OnDelete")
  if not ProfileScreen.polling then ProfileScreenPoll() end
end

-- Looks at the list box's selection once per frame while the screen is open.
function ProfileScreenPoll()
  local self = ProfileScreen.shown
  ProfileScreen.polling = self ~= nil
  if not self then return end
  self:Select()
  GTimerDoString("ProfileScreenPoll()", 0)
end

function ProfileScreen:Fill()
  self.list:RemoveAllItems()
  local current = SampleProfiles.Current()
  for i, name in ipairs(SampleProfiles.Names()) do
    self.list:AddItem(name, i)
    if name == current then self.list:SetSelectedPos(i - 1) end
  end
end

function ProfileScreen:ShowCurrent()
  self.current:SetText("Playing as: " .. SampleProfiles.Current())
end

-- The player chosen in the list box becomes the current one.
function ProfileScreen:Select()
  local name = self.list:GetSelectedName()
  if name ~= "" and name ~= SampleProfiles.Current() and SampleProfiles.Select(name) then
    Log("profile: selected " .. name)
    self:ShowCurrent()
  end
end

function ProfileScreen:OnCreate()
  local name = self.field:GetText()
  if SampleProfiles.Create(name) then
    Log("profile: created " .. name)
    self.field:SetText("")
    self:Fill()
    self:ShowCurrent()
  else
    Log("profile: cannot create \"" .. name .. "\"")
  end
end

-- The first remaining player becomes the current one.
function ProfileScreen:OnDelete()
  local name = SampleProfiles.Current()
  if name ~= "" and SampleProfiles.Delete(name) then
    Log("profile: deleted " .. name)
    self:Fill()
    self:ShowCurrent()
  end
end

function ProfileScreen:OnBack()
  Log("profile: back")
  if ProfileScreen.shown == self then ProfileScreen.shown = nil end
  self.screen:ScreenDestroy()
end
