-- Mistakes a newcomer makes, one function each. The mistakes run of the test
-- calls them from its input file and checks that each row says what to fix.

-- A misspelled Texture name (declared: texTitle).
function Mistake_TextureName()
  local sky = CreateSpriteEntity()
  sky:SetSprite("texTitel")
  Log("mistake: texture name, picture " .. tostring(sky:GetTextureRect().x2) .. " wide")
end

-- A misspelled Sprite name of a button (declared: playUp).
function Mistake_ButtonSprite()
  local button = CreateButton("plyaUp", "playOver", "playDown", "wrong", nil)
  button:SetXY(512, 600)
  Log("mistake: button sprite")
end

-- A misspelled font file.
function Mistake_FontFile()
  local text = CreateTextEntityWOLocalization("data/Font/pixle.fnt", "HELLO")
  text:SetXY(512, 650)
  Log("mistake: font file")
end

-- A misspelled picture file.
function Mistake_PictureFile()
  local picture = CreateAnimationByTextureName("data/Texture/lanterm.png")
  Log("mistake: picture file, " .. picture:GetWidth() .. " wide")
end

-- A misspelled particle file, then a misspelled particle Sprite.
function Mistake_ParticleFile()
  local sparks = CreateParticleSystemEntity("data/Particles/sparkel.psi", "sparkSprite")
  Log("mistake: particle file, system " .. tostring(sparks ~= nil and sparks:GetParticleSystem() ~= nil))
end
function Mistake_ParticleSprite()
  local sparks = CreateParticleSystemEntity("data/Particles/sparkle.psi", "sparkSprit")
  Log("mistake: particle sprite, system " .. tostring(sparks ~= nil and sparks:GetParticleSystem() ~= nil))
end

-- A sound name that was never loaded (loaded: click, chime).
function Mistake_SoundName()
  PlaySound("clik")
  Log("mistake: sound name")
end

-- A string-table key that the table lacks (it has TITLE).
function Mistake_TextKey()
  local text = CreateTextEntity(FONT, "TITEL")
  text:SetXY(512, 700)
  Log("mistake: text key shows '" .. text:GetText() .. "'")
end

-- Wrong argument types: a number as a string to a fast method, and a picture
-- file's name where CreateObject wants a picture.
function Mistake_NumberAsString()
  local sprite = CreateSpriteEntity()
  sprite:SetXY("left", 10)
end
function Mistake_PictureAsString()
  play_field:CreateObject("rope", "data/Texture/key.png", 100, 100, 1, 0, 1, 1)
end

-- A method called with a dot instead of a colon.
function Mistake_Dot()
  local sprite = CreateSpriteEntity()
  sprite.SetXY(10, 20)
end

-- A delayed call to a function name with a typo.
function Mistake_TimerName()
  Timer("Title_OnPaly", 0.1, nil)
end

-- The level class without a callback the engine calls after a find's flight.
function Mistake_MissingCallback()
  LighthouseLevel.OnDefaultObjectReachPanel = nil
  Log("mistake: OnDefaultObjectReachPanel removed")
end

-- A misspelled text table file (the game's is data/Text/strings.txt).
function Mistake_TableFile()
  SetStringTable("data/Text/strngs.txt")
  Log("mistake: table file, TITLE shows '" .. GetString("TITLE") .. "'")
end
