# The sample game's sounds load and play (dummy audio device): music and ambient
# from the start, the voice line, clicks, and the slider and + / - reach the
# music volume.
lumaris_runner_test(NAME sample_audio GAME ${CMAKE_SOURCE_DIR} ENV LUMARIS_SKIP_TITLE=1 FRAMES 150 STEP 0.02 SHOTS 100:shot.bmp)
