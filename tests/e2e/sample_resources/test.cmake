# The sample game's resource script: a sprite, an animation, particle systems
# and a rippling distortion mesh declared in data\Resource\main.res, and a
# caption from the text table data\Texts\strings.txt.
lumaris_runner_test(NAME sample_resources GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 40 STEP 0.033
                    SHOTS 39:resources.png)
