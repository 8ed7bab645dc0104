lumaris_runner_test(NAME startup FRAMES 3 SHOTS 0:first.bmp)
