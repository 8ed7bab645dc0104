lumaris_runner_test(NAME startup FRAMES 3 SHOTS 0:first.bmp)
# The same start with SDL's disk audio driver, which a caller may choose: its
# output file goes into the runner's folder under the build folder, never into
# this game folder, the working folder while the game runs (the source tree's
# guard, tools.source_tree_after, names a file left there).
lumaris_runner_test(NAME startup_disk_audio FRAMES 3 SHOTS 0:first.bmp ENV SDL_AUDIODRIVER=disk)
