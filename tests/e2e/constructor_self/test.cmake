lumaris_runner_test(NAME constructor_self FRAMES 6)
