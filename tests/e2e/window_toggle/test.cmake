lumaris_runner_test(NAME window_toggle FRAMES 10)
