# The next screen's pictures load in the background while a level plays; the
# game ends when they are in (the frame count only bounds a broken preloader).
lumaris_runner_test(NAME preload FRAMES 20000 STEP 0.01)
