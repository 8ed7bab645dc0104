lumaris_runner_test(NAME dead_objects FRAMES 8)
