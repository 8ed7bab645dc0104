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
  assert(APP:IsFullScreen() == false, "windowed run")
  APP:PushDebugInfoString("debug")
  APP:SetStripesDisabled(true)
  APP:SetTrackMouseNotOverWindow(false)
  APP:SetCustomCursor("CursorHand")
  APP:SetCustomCursor("CursorWait", 0.5)
  APP:OpenUrlFromFile("data/no such file.txt")  -- nothing happens, nothing is reported
  SetRegisteredFontSettings("SystemFont", 1.0, 0.0, 1.0)
  SetRegisteredFontSettings("SystemFont", 1.0, 0.0, 1.0, "0xFFFFFF00")
end

function StartApplication() end

function NoteTime()
  NOTED_TIME = APP:GetCurrentTime()
end

-- Exits only when the clock ran 4 frames of 0.25 s since NoteTime.
function CheckTimeAndExit()
  local elapsed = APP:GetCurrentTime() - NOTED_TIME
  assert(math.abs(elapsed - 1.0) < 1e-4, "time advanced by " .. elapsed)
  assert(APP:Exit() == false, "Exit returns false")
end
