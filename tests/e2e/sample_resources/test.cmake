# The sample game's resource script: a sprite, an animation and particle
# systems declared in data\Resource\main.res (and a Distortion, which loads with
# group 1 and which no call takes), a rippling mesh the script makes over the
# shell's picture, and a caption from the text table data\Texts\strings.txt.
lumaris_runner_test(NAME sample_resources GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 40 STEP 0.033
                    SHOTS 39:resources.png)
