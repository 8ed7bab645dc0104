lumaris_runner_test(NAME held_objects FRAMES 10)
