# A tiny hidden-object level played to its end with injected clicks (one on an
# object in its flight, a find the level ignores; the star found again from
# the leave handler its own find calls, ignored too): the order
# of the level's callbacks in the log, the objects on the play field, in flight
# and gone with the level.
lumaris_runner_test(NAME level_play FRAMES 175 SHOTS 5:start.bmp 40:flying.bmp 174:end.bmp)
