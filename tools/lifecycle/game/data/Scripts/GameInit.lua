-- The game of the generated lifecycle programs (tools/lifecycle/lifecycle.py).
-- A program is the runner's input file: each line runs one operation through
-- Op at its frame. Values live in the slots S[1..]; a script error of an
-- operation is expected (its object may be gone) and only counted.
S = {}
OpErrors = 0

function Op(f)
  local ok, message = pcall(f)
  if not ok then
    OpErrors = OpErrors + 1
    Log("op error: " .. tostring(message))
  end
end

function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end
function StartApplication()
  LoadSound("click", "data\\Sounds\\click.wav")
  LoadVoice("chime", "data\\Sounds\\chime.wav")
  LoadMusic("tune", "data\\Sounds\\chime.wav")
  LoadAmbientSound("sea", "data\\Sounds\\click.wav")
  GM:SetCurrentScreen(CreateScreen())
end
function ScreenDidFinish(screen) end
function OnEnd() end

-- Between two programs run in one start: their values let go, a new screen.
function Reset()
  S = {}
  collectgarbage()
  GM:SetCurrentScreen(CreateScreen())
end
