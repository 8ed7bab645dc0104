-- Alt+Enter switches the window mode; the current player's setting follows.
function InitResources() end

function StartApplication()
  assert(GM:AddPlayer("Ann"), "AddPlayer")
  GM:SetCurrPlayer("Ann")
  GM:SetFullScreen(false)
  assert(not APP:IsFullScreen(), "starts in a window")
end

function FullScreenChange()
  Log("switched: full screen " .. tostring(APP:IsFullScreen()))
end

function Report()
  Log("full screen " .. tostring(APP:IsFullScreen()) .. ", player setting " .. tostring(GM:GetFullScreen()))
end

function AppFocusLost() end
function AppFocusGain() end
