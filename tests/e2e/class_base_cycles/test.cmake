lumaris_runner_test(NAME class_base_cycles FRAMES 3)
