lumaris_runner_test(NAME masks FRAMES 3 SHOTS 2:masks.bmp)
