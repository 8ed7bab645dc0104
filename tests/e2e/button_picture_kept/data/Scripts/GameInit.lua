-- A button made from a picture with a mask keeps drawing it after the picture is
-- deleted (the button drew the freed mask texture; found by the generated
-- lifecycle programs, seed 212: there an object deleted its picture).
function InitResources() end
function StartApplication()
  GM:SetCurrentScreen(CreateScreen())
  local picture = CreateAnimationByTextureName("data/Texture/white.png")
  picture:SetMask("data/Texture/white.png", 0, 0, 64, 64)
  button = CreateButton(picture, picture, picture, "b", nil)
  button:SetXY(100, 100)
  DeleteAnimation(picture)
end
