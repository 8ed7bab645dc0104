-- The next screen's pictures load in the background while this screen plays:
-- the preloader is told the next screen's folder, and this screen stands in
-- for a level screen (its own folder renewed, loading after 3 s, one picture
-- at a time while the frame rate is good). Once they are all in, the next
-- screen's pictures appear as small previews at the top: they are made from
-- the textures already loaded, not read again.

local NEXT_SCREEN = "data/Texture/Harbour"
local expected = 0
local shown = false

function SamplePreloadPoll()
  if SamplePreloadedCount() >= expected then
    if not shown then
      shown = true
      local files = GResourcePreloadManager:ParseFolder(NEXT_SCREEN)
      for i = 0, files:size() - 1 do
        Scene.Picture(files:get(i), 392 + i * 110, 100, { scale = 0.4 })
      end
    end
    return
  end
  GTimerDoString("SamplePreloadPoll()", 0)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  local files = GResourcePreloadManager:ParseFolder(NEXT_SCREEN)
  expected = files:size()
  GResourcePreloadManager:PreloadTextures(NEXT_SCREEN, files)
  SampleLevelOpened("data/Texture/Sample")
  GTimerDoString("SamplePreloadPoll()", 0)
end
