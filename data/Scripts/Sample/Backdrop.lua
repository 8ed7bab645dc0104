-- The first screen's backdrop: a clear colour, three panels and a dark strip
-- along the bottom, below everything else.
function Scene.ShowBackdrop()
  Scene.Rect(0, 0, SCR_W, SCR_H, SAMPLE_BACKGROUND, -3)
  Scene.Rect(112, 184, 240, 400, "0xFFE8B04A", -2)
  Scene.Rect(392, 184, 240, 400, "0xFF4AA8E8", -2)
  Scene.Rect(672, 184, 240, 400, "0xFF6CCB5F", -2)
  Scene.Rect(0, 700, SCR_W, 68, "0xC0000000", -2)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  Scene.ShowBackdrop()
end
