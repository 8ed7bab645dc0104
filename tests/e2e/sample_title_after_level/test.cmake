# The title after the level: while it fades in, its backdrop already covers the
# sample's scene below, so none of the scene's texts and panels show between
# its buttons.
lumaris_runner_test(NAME sample_title_after_level GAME ${CMAKE_SOURCE_DIR} FRAMES 200
                    SHOTS 157:fading.bmp 190:title.bmp)
