-- Particle systems that scripts add to game objects, drawn on black: the
-- expectation file probes that the particles come out at their object, not at
-- the screen's corner, and follow it when it moves.
function InitResources() end

function StartApplication()
  CreateScriptedScreen("data/Scripts/Stage.lua", "CStage")
end

function AppFocusLost() end
function AppFocusGain() end
