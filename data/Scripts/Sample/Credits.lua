-- The sample's credits roll: the title's "Credits" button and the C key show it
-- over the screen and hide it again. The roll's logos come from tools/gen/make_logos.py, its font from
-- tools/gen/make_fonts.py, its headings from data/Texts/strings.txt.

local VK_C = 67

SampleCredits = {}

-- The roll shows the edition's logo in the Collector's Edition.
function IsCollectorsEdition()
  return IS_COLLECTORS_EDITION == true
end

function SampleCredits.Toggle()
  if SampleCredits.roll then
    SampleCredits.roll:Destroy()
    SampleCredits.roll = nil
    return
  end
  local roll = CreateCreditsText()
  roll:SetLayer(200)
  roll:SetRect(30, 120, 340, 600)  -- beside the title's buttons
  SampleCredits.roll = roll
end

function SampleCreditsPoll()
  if Input_KeyDown(VK_C) and not Console:IsVisible() then SampleCredits.Toggle() end
  GTimerDoString("SampleCreditsPoll()", 0)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  GTimerDoString("SampleCreditsPoll()", 0)
end
