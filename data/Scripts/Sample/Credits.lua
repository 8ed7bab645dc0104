-- The sample's credits: the title's "Credits" button and the C key open them on
-- a screen of their own, the roll scrolling through its middle in the roll's
-- own font at its size, and "Back" (or C again) closes it. The C key does nothing
-- while the player types into a text field. The roll's logos
-- come from tools/gen/make_logos.py, its font from tools/gen/make_fonts.py, its
-- headings from data/Texts/strings.txt.

local VK_C = 67

SampleCredits = {}
SampleCredits.__index = SampleCredits

-- The roll shows the edition's logo in the Collector's Edition.
function IsCollectorsEdition()
  return IS_COLLECTORS_EDITION == true
end

-- Opens the credits screen unless it is open already; the roll fades and goes
-- with its screen.
function SampleCredits.Open()
  if SampleCredits.shown then return end
  local screen = ScreenKit.Open("Credits")
  local self = setmetatable({screen = screen}, SampleCredits)
  local roll = CreateCreditsText()
  roll:AttachTo(screen)
  roll:SetZ(1)
  roll:SetRect(112, 40, 800, 580)  -- above the "Back" button
  self.roll = roll
  ScreenKit.Button(screen, "CreditsBack", "Back", 0, 300, self, "OnBack")
  SampleCredits.shown = self
end

function SampleCredits:OnBack()
  Log("credits: back")
  if SampleCredits.shown == self then SampleCredits.shown = nil end
  ScreenKit.Close(self.screen)
end

function SampleCredits.Toggle()
  if SampleCredits.shown then
    SampleCredits.shown:OnBack()
  else
    SampleCredits.Open()
  end
end

-- A "c" typed into a text field (a player's name) is the player's text, not the key
-- (one typed into the developer console never reaches the game).
function SampleCreditsPoll()
  if Input_KeyDown(VK_C) and not ScreenKit.IsTyping() then SampleCredits.Toggle() end
  GTimerDoString("SampleCreditsPoll()", 0)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  GTimerDoString("SampleCreditsPoll()", 0)
end
