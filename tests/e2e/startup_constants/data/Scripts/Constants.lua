-- A Constants.lua that calls the engine's global functions while the engine
-- starts: input state, the application and display queries, files, texts, the
-- log. None may race with the engine's own start (run this test in a
-- ThreadSanitizer build to see that: docs/testing.md).
IS_COLLECTORS_EDITION = false

local app = GetGameApp()
local mouse = GetMousePos()
local answers = {
  "key " .. tostring(Input_KeyDown(1)) .. " " .. tostring(Input_GetKeyState(1)) .. " " .. Input_GetKey(),
  "mouse " .. type(mouse.x) .. " " .. type(mouse.y),
  "app " .. tostring(app ~= nil) .. " " .. type(app:IsFullScreen()) .. " " .. type(app:GetCurrentTime()),
  "engine " .. tostring(GetEngine() ~= nil) .. " " .. type(GetWorldScale()),
  "files " .. tostring(IsFileExists("data/Scripts/Constants.lua")) .. " " .. ExtractFileName("a/b/c.lua"),
  "texts " .. tostring(HasString("NO_SUCH_TEXT")) .. " " .. type(GetRandomFloat(0, 1)),
  "modes " .. type(IsDebugMode()) .. " " .. type(IsBuildForCustomerMode()),
  "display " .. type(GetGameManager():IsWidescreenModeSupported()),
}
for _, answer in ipairs(answers) do Log("Constants.lua " .. answer) end
print("Constants.lua ran")
