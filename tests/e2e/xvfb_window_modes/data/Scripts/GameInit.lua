-- The whole logical screen in one colour, so the window's picture shows where
-- the 1024x768 screen lands in each window mode.
function InitResources() end

function StartApplication()
  SampleBackground("0xFF3070B0")
end

function FullScreenChange() end
function AppFocusLost() end
function AppFocusGain() end
