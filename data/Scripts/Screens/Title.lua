-- The sample game's title screen, in front of the sample scene: "Play" fades it
-- out over the sample's level, "Options" and "Profile" open their screens on top of
-- it, and closing those brings the title back.

dofile("data/Scripts/Screens/Kit.lua")
dofile("data/Scripts/Screens/Options.lua")
dofile("data/Scripts/Screens/Profile.lua")

TitleScreen = {}

function TitleScreen.Show()
  local screen = ScreenKit.Open("Title")
  TitleScreen.screen = screen
  ScreenKit.Text(screen, "Lumaris: <color:ffd060>Tidesong</color>", 0, -200):SetScale(1.4)
  ScreenKit.Button(screen, "Play", "Play", 0, 0, TitleScreen, "OnPlay")
  ScreenKit.Button(screen, "Options", "Options", 0, 70, TitleScreen, "OnOptions")
  ScreenKit.Button(screen, "Profile", "Profile", 0, 140, TitleScreen, "OnProfile")
  ScreenKit.Button(screen, "Credits", "Credits", 0, 210, TitleScreen, "OnCredits")
  Log("title screen shown")
end

function TitleScreen:OnPlay()
  Log("title: play")
  ScreenKit.Close(self.screen)
  LevelKit.PlayHarbour()
end

function TitleScreen:OnOptions()
  Log("title: options")
  OptionsScreen.Show()
end

-- The credits on a screen of their own over the title (the C key opens them too).
function TitleScreen:OnCredits()
  Log("title: credits")
  SampleCredits.Open()
end

function TitleScreen:OnProfile()
  Log("title: profile")
  ProfileScreen.Show()
end

-- The engine tells when a screen is done.
function ScreenDidFinish(screen)
  Log("screen finished: " .. screen:GetName())
end

-- The title comes first, over the scene the other sample scripts build, once
-- the intro (when one plays) is over. LUMARIS_SKIP_TITLE=1 leaves it out, for
-- the tests of the scene itself.
local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  if os.getenv("LUMARIS_SKIP_TITLE") == "1" then return end
  if SampleIntro and SampleIntro.movie then
    local endIntro = SampleIntro.End
    SampleIntro.End = function()
      local playing = SampleIntro.movie ~= nil
      endIntro()
      if playing then TitleScreen.Show() end
    end
  else
    TitleScreen.Show()
  end
end
