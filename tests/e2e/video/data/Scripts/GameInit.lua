-- Movies and videos on a black screen, at 25 frames per second (step 0.04).
function InitResources() end

local function Movie(file, x, y, key)
  local m = CreateMovieEntity()
  m:SetXY(x, y)
  if key then m:SetAlpha(true, 1) end
  assert(m:PlayMovie(file, "") == 1, "PlayMovie " .. file)
  return m
end

function VideoEnded()
  Log("video ended")
end

function StartApplication()
  -- Green behind a colour key is transparent; the same movie without one is green.
  Movie("data/Video/green.ogv", 100, 100, true):SetRepeat(true)
  Movie("data/Video/green.ogv", 300, 100):SetRepeat(true)

  -- Grey frames that stop on their last one (luma 16 + 16 n, n = 9).
  local frames = CreateMovieEntity()
  frames:SetXY(500, 100)
  frames:SetDestroyOnEnd(false)
  assert(frames:PlayMovie("data/Video/frames.ogv", "") == 1)
  assert(frames:PlayMovie("data/Video/frames.ogv", "") == -1, "already playing")
  assert(CreateMovieEntity():PlayMovie("data/Video/none.ogv", "") == 0, "missing movie")

  -- The same movie in a scene part: it stands still while the window has no focus.
  local parent = CreateSpriteEntity()
  local paused = CreateMovieEntity()
  paused:AttachTo(parent)
  paused:SetXY(500, 300)
  paused:SetDestroyOnEnd(false)
  assert(paused:PlayMovie("data/Video/frames.ogv", "") == 1)

  -- A video with its alpha half: a golden orb whose corners are transparent;
  -- it ends once and calls the scripts back.
  local orb = CreateVideoEntity("data/Video/orb_alpha.ogv", "", true)
  orb:SetNumWorkerThreads(0)
  orb:SetXY(700, 300)
  orb:SetHideOnStop(false)
  orb:SetEndAction("VideoEnded")
  orb:PlayVideo()
  assert(orb:GetAnimation() ~= nil, "the video's picture")
  assert(math.abs(orb:GetDuration() - 0.32) < 1e-4, "duration " .. orb:GetDuration())

  -- A stopped video shows its first frame, paused.
  local still = CreateVideoEntity("data/Video/frames.ogv", "", false)
  still:SetXY(900, 300)
  still:SetHideOnStop(false)
  still:StopVideo()
  assert(still:IsPaused() and not still:IsPlaying(), "stopped video is paused")

  -- Soft edges over a mask the script gave the picture, smaller than the
  -- video (16 by 16 pixels under 64 by 48): only the mask's own pixels are
  -- written (the rows below it were written past its end).
  local masked = CreateVideoEntity("data/Video/frames.ogv", "", false)
  masked:SetXY(900, 100)
  masked:SetHideOnStop(false)
  masked:StopVideo()
  masked:SetMask("data/Texture/small.png")
  masked:SetSoftSizeXY(10, 512)
  masked:SetSoftEdges(true)

  -- A video that is not there: the creating call fails, naming the file.
  for _, create in ipairs({ CreateVideoEntity, CreateStreamVideoEntity }) do
    local ok, err = pcall(create, "data/Video/none.ogv", "", false)
    assert(not ok, "a missing video is an error")
    assert(string.find(err, "Can't open video file: data/Video/none.ogv", 1, true), err)
  end
end

function AppFocusLost() end
function AppFocusGain() end
