lumaris_runner_test(NAME video FRAMES 41 STEP 0.04 SHOTS 2:shot02.bmp 20:shot20.bmp 40:shot40.bmp)
