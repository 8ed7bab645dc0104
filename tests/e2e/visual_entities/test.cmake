lumaris_runner_test(NAME visual_entities FRAMES 6 STEP 0.05 SHOTS 1:shot1.bmp 5:shot5.bmp)
