-- Resource names as scripts give them. Each call takes what its reference row
-- says; a name of the wrong kind, or a declaration whose file is missing, is
-- a row that says what to write instead, with this file's line. The "play"
-- button has lost its "over" picture and is pressed all the same.
function InitResources() end

local function Check(ok, what) Log((ok and "works: " or "fails: ") .. what) end

function Pressed() Log("pressed play") end

function StartApplication()
  -- A text takes the font's file; a Font declaration's name gives no font.
  local byName = CreateTextEntityWOLocalization("mainFont", "by name")
  local byFile = CreateTextEntityWOLocalization("data/Font/comics.fnt", "by file")
  Check(byFile:GetHeight() > 0 and byName:GetHeight() == 0, "a text takes the font's file")
  -- A particle system takes the particle file and a Sprite's name.
  local wrong = CreateParticleSystemEntity("sparkles", "fx")
  local right = CreateParticleSystemEntity("data\\Particles\\burst.psi", "dotSprite")
  Check(right:GetParticleSystem() ~= nil and wrong:GetParticleSystem() == nil, "particles take a file and a Sprite")
  -- A sprite entity takes a Texture's name or a picture file, not a Sprite's.
  local bySprite = CreateSpriteEntity()
  bySprite:SetSprite("backSprite")
  local byTexture = CreateSpriteEntity()
  byTexture:SetSprite("texUp")
  Check(byTexture:GetTextureRect().x2 == 64 and bySprite:GetTextureRect().x2 == 0, "SetSprite takes a Texture")
  -- Two missing pictures of one folder: each named as written with its line,
  -- the folder listed once.
  DeleteAnimation(CreateAnimationByTextureName("data\\Texture\\Leafs.png"))
  DeleteAnimation(CreateAnimationByTextureName("data\\Texture\\Shells"))
  -- The button shows its up picture under the pointer and is pressed.
  local play = CreateButton("bUp", "bOver", "bDown", "play", nil)
  play:SetAction("Pressed")
  play:SetXY(200, 300)
  -- A Texture's name where a Sprite's or an Animation's is wanted.
  CreateParticleSystemEntity("data\\Particles\\burst.psi", "texUp")
  CreateAnimationEntity():SetAnimRef("bUp")
end
