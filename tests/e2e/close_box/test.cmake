lumaris_runner_test(NAME close_box FRAMES 50)
