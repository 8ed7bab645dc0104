# The sample's credits from the title: a screen of their own over it, the roll
# in its font at its size with its lines apart, "Back" back to the title, and
# the C key opening and closing them too.
lumaris_runner_test(NAME sample_credits GAME ${CMAKE_SOURCE_DIR} FRAMES 300 STEP 0.1 SHOTS 250:credits.bmp)
