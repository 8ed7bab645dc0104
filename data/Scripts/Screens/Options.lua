-- The sample's options screen: a slider for the music volume (drag its knob or
-- click its track) and a check box for the custom cursor, both kept in the
-- current player's options.

OptionsScreen = {}
OptionsScreen.__index = OptionsScreen

-- Opens the screen unless it is open already. Each screen shown is an object of
-- its own: its buttons act on their own screen, never on a later one.
function OptionsScreen.Show()
  if OptionsScreen.shown then return end
  local screen = ScreenKit.Open("Options")
  local self = setmetatable({screen = screen}, OptionsScreen)
  OptionsScreen.shown = self
  ScreenKit.Text(screen, "Options", 0, -250):SetScale(1.2)

  ScreenKit.Text(screen, "Music volume", 0, -110)
  local slider = Scene.Slider(screen, 240, 16, 16, self, "OnVolume")
  slider:SetXY(0, -60)
  slider:SetZ(1)
  slider:SetBackgroundTexture(ScreenKit.TEX .. "slider_back.png")
  slider:SetFillTexture(ScreenKit.TEX .. "slider_fill.png")
  slider:SetKnobTexture(ScreenKit.TEX .. "slider_knob.png")
  slider:SetValue(GM:GetMusicVolume())
  self.slider = slider
  self.volumeText = ScreenKit.Text(screen, "", 0, -20)
  self:ShowVolume()

  local box = CreateCheckBox()
  box:AttachTo(screen)
  box:SetRect(0, 0, 32, 32)
  box:SetXY(-110, 60)
  box:SetZ(1)
  box:SetOnTexture(ScreenKit.TEX .. "check_on.png")
  box:SetOffTexture(ScreenKit.TEX .. "check_off.png")
  box:SetState(GM:GetShowCustomCursor() and 1 or 0)
  box:SetAction("OnCursor", self)
  self.box = box
  ScreenKit.Text(screen, "Custom cursor", 30, 60)

  ScreenKit.Button(screen, "OptionsBack", "Back", 0, 220, self, "OnBack")
end

function OptionsScreen:ShowVolume()
  self.volumeText:SetText(string.format("%d%%", math.floor(self.slider:GetValue() * 100 + 0.5)))
end

function OptionsScreen:OnVolume()
  SampleOptions.SetMusicVolume(self.slider:GetValue())
  self:ShowVolume()
  Log(string.format("options: music volume %.2f", self.slider:GetValue()))
end

function OptionsScreen:OnCursor()
  local on = self.box:GetState() ~= 0
  SampleOptions.SetCustomCursor(on)
  Log("options: custom cursor " .. (on and "on" or "off"))
end

function OptionsScreen:OnBack()
  Log("options: back")
  if OptionsScreen.shown == self then OptionsScreen.shown = nil end
  ScreenKit.Close(self.screen)
end
