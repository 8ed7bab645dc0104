-- The next screen's pictures load in the background while a level plays: just
-- before a level opens, the preloader is given them as a group (given again
-- before every level, so that it is never purged), and the level screen drives
-- the loading (3 s after it opened, one picture at a time while the frame rate
-- is good). When the title comes back after a level, it shows the next
-- screen's pictures as small previews: they are made from the textures the
-- preloader has loaded meanwhile (only a level left within a few seconds has
-- them read now).

local NEXT_SCREEN = "data/Texture/Harbour"

SamplePreload = { levelPlayed = false }

-- A row of previews above the title's buttons, in the order of their names.
function SamplePreload.ShowPreviews(screen)
  local files = GResourcePreloadManager:ParseFolder(NEXT_SCREEN)
  local names = {}
  for i = 0, files:size() - 1 do names[#names + 1] = files:get(i) end
  table.sort(names)
  for i, name in ipairs(names) do
    local preview = screen:CreateAnimation(name)
    preview:SetXY((i - (#names + 1) / 2) * 110, -100)
    preview:SetScale(0.4)
  end
end

local openLevel = load_level
function load_level(name, scriptFile)
  GResourcePreloadManager:PreloadTextures(NEXT_SCREEN, GResourcePreloadManager:ParseFolder(NEXT_SCREEN))
  SamplePreload.levelPlayed = true
  return openLevel(name, scriptFile)
end

local previousStart = StartApplication
function StartApplication()
  if previousStart then previousStart() end
  if not TitleScreen then return end
  local showTitle = TitleScreen.Show
  function TitleScreen.Show()
    showTitle()
    if SamplePreload.levelPlayed then SamplePreload.ShowPreviews(TitleScreen.screen) end
  end
end
