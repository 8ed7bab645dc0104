-- The title: the night sky, the game's name and a Play button.
Title = {}

function Title.Show()
  local screen = CreateScreen()
  screen:SetName("title")
  Title.screen = screen

  local sky = CreateSpriteEntity()
  sky:SetSprite("texTitle")
  sky:AttachTo(screen)
  sky:SetXY(512, 384)
  sky:SetZ(0)

  local name = CreateTextEntity(FONT, "TITLE")
  name:AttachTo(screen)
  name:SetXY(512, 220)
  name:SetZ(1)

  if IsDone("lantern") then
    local welcome = CreateTextEntity(FONT, "WELCOME_BACK")
    welcome:AttachTo(screen)
    welcome:SetXY(512, 300)
    welcome:SetZ(1)
  end

  local play = CreateButton("playUp", "playOver", "playDown", "play", screen)
  play:AttachTo(screen)
  play:SetXY(512, 450)
  play:SetZ(2)
  play:SetAction("Title_OnPlay")
  play:SetActionSound("click")
  local caption = play:GetCaption()
  caption:SetFont(FONT)
  play:SetTitle(GetString("PLAY"))
  Title.play = play

  GM:SetCurrentScreen(screen)
  Log("title shown")
end

function Title_OnPlay()
  Log("play pressed")
  -- Gone at once: a fading title (ScreenDestroy) would be drawn over the level.
  Title.screen:Destroy()
  Title.screen = nil
  Title.play = nil
  load_level(LEVEL_NAME, "data/Scripts/Levels/Lighthouse.lua")
end
