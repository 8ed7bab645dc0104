lumaris_runner_test(NAME startup_constants FRAMES 3)
