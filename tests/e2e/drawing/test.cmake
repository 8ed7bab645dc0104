lumaris_runner_test(NAME drawing FRAMES 8 STEP 0.1 SHOTS 6:drawing.bmp)
