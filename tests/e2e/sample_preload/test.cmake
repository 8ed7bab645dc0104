# The sample game preloads the next screen's pictures while its level plays and
# shows them as previews on the title after the level (the frame count only
# bounds a broken preloader).
lumaris_runner_test(NAME sample_preload GAME ${CMAKE_SOURCE_DIR} FRAMES 3000 SHOTS 100:title.bmp)
