-- Objects declared in the resource script "data\Resource\main.res", shown on
-- the sample game's first screen, with a caption from the text table.
--   SampleResSprite(name, x, y [, rotation [, scale]])
--   SampleResAnimation(name, x, y)
--   SampleParticles(name, x, y [, orbit radius])
--   SampleMesh(name, x, y)
-- (see src/Base/SampleResources.cpp)

SetStringTable("data\\Texts\\strings.txt")

function ShowSampleResources()
  SampleResSprite("shellSmall", 56, 380, 0.3, 0.6)
  SampleResAnimation("wavesAnim", 944, 420)
  SampleParticles("sparkles", 56, 690)
  SampleParticles("bubbles", 190, 690, 20)
  SampleMesh("shellRipple", 792, 580)
  SampleText("SystemFont", 256, 598, 0, GetString("SAMPLE_RESOURCES"))
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  ShowSampleResources()
end
