function Fall(name)
  if SCALE ~= 1 then
    SetWorldScale(SCALE)
    SetGravity(0, GRAVITY)
  end
  BOX = play_field:CreateObject("box", CreateAnimation("data\\Texture\\white.png", 0, 0, 32, 32, 1, 0), 100, 100, 1,
                                0, 1, 1)
  BOX:RegisterPhysicsObject()
  BOX:SetAsBox()
  BOX:GetPhysicsObject():SetActive(true)
  return setmetatable({}, { __index = function() return function() end end })
end
