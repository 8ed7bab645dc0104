lumaris_runner_test(NAME entity_scene FRAMES 31 STEP 0.05 SHOTS 10:shot10.bmp 30:shot30.bmp)
