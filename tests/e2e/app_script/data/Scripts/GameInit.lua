-- The application binds itself after this file has run.
APP_WHILE_GAMEINIT = APP

function InitResources()
  assert(APP_WHILE_GAMEINIT == nil, "APP existed while GameInit.lua ran")
  assert(APP ~= nil, "APP missing in InitResources")
  assert(MouseHolder ~= nil, "MouseHolder missing in InitResources")
  assert(CONSTANT_MASK == 17, "bitwise_or in Constants.lua")
  assert(GetGameApp():GetCursorMode() == APP:GetCursorMode(), "GetGameApp is APP")
  assert(GetEngine():GetCursor() == "Cursor", "engine cursor sprite")
  GetEngine():SetCursor("Pointer")
  assert(APP:GetCursor() == "Pointer", "GameApp is an Engine")
  APP:SetCursorMode(3)
  assert(APP:GetCursorMode() == 3, "cursor mode")
  assert(type(APP:IsFullScreen()) == "boolean", "IsFullScreen")
  APP:PushDebugInfoString("debug")
  APP:SetStripesDisabled(true)
  APP:SetTrackMouseNotOverWindow(false)
  APP:SetCustomCursor("CursorHand")
  APP:SetCustomCursor("CursorWait", 0.5)
  APP:OpenUrlFromFile("data/no such file.txt")  -- nothing happens, nothing is reported
  SetRegisteredFontSettings("SystemFont", 1.0, 0.0, 1.0)
  SetRegisteredFontSettings("SystemFont", 1.0, 0.0, 1.0, "0xFFFFFF00")

  -- Audio without tracks (no device in this run): loads succeed, nothing plays.
  assert(LoadSound("click", "data/no such sound.wav") == true, "LoadSound")
  assert(LoadMusic("theme", "data/no such music.ogg") == true, "LoadMusic")
  assert(LoadVoice("hello", "x.ogg") and LoadAmbientSound("sea", "y.ogg"), "other loads")
  assert(IsAmbientSoundLoaded("sea") == false, "no ambient track is kept")
  PlaySound("click"); PlayMusic("theme", true); PlayAmbientSound("sea", false)
  StopMusic("theme", true); StopMusic("theme", false)
  StopAmbientSound("sea", true); StopAmbientSound("sea", false)
  RemoveSound("click"); RemoveSound("never loaded")
  assert(GetCurrentMusicTrackName() == "" and GetCurrentAmbientSoundTrackName() == "", "no current tracks")
  assert(GetCurrentMusicTrackDuration() == 0 and GetCurrentMusicTrackPosition() == 0, "no music: 0 s")
  SetCurrentMusicTrackPosition(1.5)

  assert(GetAnimation("NoSuchAnimation") == nil, "unknown animation")
  local mouse = GetMousePos()
  assert(mouse.x >= 0 and mouse.y >= 0, "mouse position")
end

function StartApplication() end

function CheckMouse()
  local mouse = GetMousePos()
  assert(mouse.x == 300 and mouse.y == 200, "mouse at " .. mouse.x .. "," .. mouse.y)
end

function NoteTime()
  NOTED_TIME = APP:GetCurrentTime()
end

-- Exits only when the clock ran 4 frames of 0.25 s since NoteTime.
function CheckTimeAndExit()
  local elapsed = APP:GetCurrentTime() - NOTED_TIME
  assert(math.abs(elapsed - 1.0) < 1e-4, "time advanced by " .. elapsed)
  assert(APP:Exit() == false, "Exit returns false")
end
