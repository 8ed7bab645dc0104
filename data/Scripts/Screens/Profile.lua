-- The sample's profile screen: the players in a list box (a click selects one)
-- and a framed text field for a new player's name (Enter or "Create" makes it;
-- a name that cannot be taken says why under the field); "Delete" asks first,
-- then removes the current player and its saved progress.

ProfileScreen = {}
ProfileScreen.__index = ProfileScreen

local WARNING = "0xFFFF9A7A"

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
  self.field = ScreenKit.Field(screen, 0, 125, 16, self, "OnCreate")
  self.message = ScreenKit.Text(screen, "", 0, 161, WARNING)
  self.message:SetScale(0.7)

  ScreenKit.Button(screen, "ProfileCreate", "Create", -110, 200, self, "OnCreate")
  ScreenKit.Button(screen, "ProfileBack", "Back", 110, 200, self, "OnBack")
  ScreenKit.Button(screen, "ProfileDelete", "Delete", 0, 260, self, "OnDelete")
  if not ProfileScreen.polling then ProfileScreenPoll() end
end

-- Looks at the list box's selection and the typed name once per frame while the
-- screen is open.
function ProfileScreenPoll()
  local self = ProfileScreen.shown
  ProfileScreen.polling = self ~= nil
  if not self then return end
  self:Select()
  -- A message about a name goes when the name changes.
  local typed = self.field:GetText()
  if typed ~= self.typed then
    self.typed = typed
    if self.messageFor ~= typed then self:Say("") end
  end
  GTimerDoString("ProfileScreenPoll()", 0)
end

function ProfileScreen:Say(text)
  self.message:SetText(text)
  self.messageFor = text ~= "" and self.field:GetText() or nil
  if text ~= "" then Log("profile: " .. text) end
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
  local current = SampleProfiles.Current()
  self.current:SetText(current ~= "" and "Playing as: " .. current or "No player: create one")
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
  local created, why = SampleProfiles.Create(name)
  if created then
    Log("profile: created " .. name)
    self.field:SetText("")
    self:Fill()
    self:ShowCurrent()
  end
  self:Say(why or "")
end

-- "Delete" asks first; the first remaining player becomes the current one.
function ProfileScreen:OnDelete()
  local name = SampleProfiles.Current()
  if name == "" or self.asking then return end
  self.asking = name
  ScreenKit.Ask("Delete " .. name .. "?", name .. "'s saved progress goes with the profile.", "Delete", "Keep", self,
                "OnDeleteConfirmed", "OnDeleteKept")
end

function ProfileScreen:OnDeleteConfirmed()
  local name = self.asking
  self.asking = nil
  if SampleProfiles.Delete(name) then
    Log("profile: deleted " .. name)
    self:Fill()
    self:ShowCurrent()
  else
    self:Say(name .. " could not be deleted.")
  end
end

function ProfileScreen:OnDeleteKept()
  self.asking = nil
end

function ProfileScreen:OnBack()
  Log("profile: back")
  if ProfileScreen.shown == self then ProfileScreen.shown = nil end
  ScreenKit.Close(self.screen)
end
