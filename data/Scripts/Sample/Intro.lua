-- The sample's intro: a short generated movie (tools/gen/make_movies.sh) with its
-- sound, drawn over everything at the start; a click or Escape skips it. Then a
-- glowing orb, a video with its own transparency, floats over the scene.

local VK_ESCAPE, LEFT_BUTTON = 27, 1

SampleIntro = {}

-- Also true in the frame that skipped it, so that the same Escape does nothing else.
function SampleIntro.IsPlaying()
  return SampleIntro.movie ~= nil or SampleIntro.endedAt == APP:GetCurrentTime()
end

function SampleIntro.End()
  if not SampleIntro.movie then return end
  SampleIntro.movie:StopMovie()
  SampleIntro.movie:Destroy()
  SampleIntro.movie = nil
  SampleIntro.endedAt = APP:GetCurrentTime()
  SampleIntro.ShowOrb()
end

-- Runs once per frame on the global timer while the intro plays.
function SampleIntroPoll()
  local movie = SampleIntro.movie
  if not movie then return end
  if not movie:IsPlaying() or Input_KeyDown(VK_ESCAPE) or Input_KeyDown(LEFT_BUTTON) then
    SampleIntro.End()
    return
  end
  GTimerDoString("SampleIntroPoll()", 0)
end

function SampleIntro.ShowOrb()
  local orb = CreateVideoEntity("data/Video/orb_alpha.ogv", "", true)
  if not orb then return end
  orb:SetXY(900, 150)
  orb:SetLayer(5)
  orb:SetLoop(true)
  orb:PlayVideo()
  SampleIntro.orb = orb
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  local movie = CreateMovieEntity()
  movie:SetXY(SCR_W / 2, SCR_H / 2)
  movie:SetScale(SCR_W / 320)
  movie:SetLayer(90)  -- over the scene and the screens, under the developer console
  movie:SetDestroyOnEnd(false)
  if movie:PlayMovie("data/Video/intro.ogv", "data/Video/intro.wav") == 1 then
    SampleIntro.movie = movie
    GTimerDoString("SampleIntroPoll()", 0)
  else
    SampleIntro.ShowOrb()
  end
end
