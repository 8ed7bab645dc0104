-- The speed benchmark's movie scene (bench/speed_table.py): "data/Video/movie.ogv"
-- (written by the benchmark: a 1280x720 Theora movie) played by a movie entity
-- ("CreateMovieEntity") over the whole width of the 1024x768 screen, repeated at
-- its end. Run with a time step of one movie frame, every frame of the game
-- decodes, converts and shows one frame of the movie.
function InitResources() end

function StartApplication()
  local movie = CreateMovieEntity()
  movie:SetXY(512, 384)
  movie:SetScale(1024 / 1280)
  movie:SetRepeat(true)
  assert(movie:PlayMovie("data/Video/movie.ogv", "") == 1, "the benchmark's movie does not play")
end
