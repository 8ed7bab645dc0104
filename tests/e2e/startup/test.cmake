lumaris_runner_test(NAME startup FRAMES 3)
