lumaris_runner_test(NAME console FRAMES 60 SHOTS 12:console.bmp 23:closed.bmp)
