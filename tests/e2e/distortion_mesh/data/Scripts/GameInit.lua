-- A distortion mesh as scripts make one: a grid mesh over a picture
-- (CreateMeshByTextureName) shown by an animation mesh, whose vertices are
-- entities that move (and fade, and take effectors) like any other. The
-- resource script's Distortion "ripple" loads, and no call takes it.
function InitResources()
end

function StartApplication()
  Log("GetAnimation(\"ripple\"): " .. tostring(GetAnimation("ripple")))
  -- 3 x 3 vertices over the 64 x 64 white picture, centred on (300, 300).
  local mesh = CreateMeshByTextureName("data\\Texture\\white.png", 3, 3)
  local ripple = CreateAnimationMesh("ripple", mesh, 300, 300, 0, 0, 1, 1)
  -- The middle of the right edge (vertex 5, at (32, 0)) pulled out to (64, 0).
  ripple:GetVertex(5):SetXY(64, 0)
end
