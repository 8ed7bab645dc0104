-- Rules a script can see: a Clear from a timer's callback, an animation
-- entity's colour, a text file's last line without a line feed.
dofile("../../../data/Scripts/Sample/Scene.lua")

function InitResources() end

function StartApplication()
  Scene.Rect(0, 0, SCR_W, SCR_H, "0xFF304050", -1000)
  -- Two calls due in the same frame: the first clears the global timer, the
  -- second still runs in that frame; the one due later never runs.
  GTimerDoString("Log('first') GTimerClear()", 0.05)
  GTimerDoString("Log('second')", 0.05)
  GTimerDoString("Log('later')", 0.3)
  anim = CreateAnimationEntity()
  anim:SetAnimRef("shellAnim")
  anim:SetXY(100, 100)
  anim:SetColor("0x80FF0000")
  SetStringTable("data/Texts.csv")
  Log("last line: " .. GetString("LAST"))
end

-- After a frame is drawn: the animation is drawn in its colour, and its own
-- colour is the one it had when it was set.
function AnimColour() Log("animation colour: " .. GetSpriteColorStr(anim:GetAnimation())) end
