lumaris_runner_test(NAME script_errors FRAMES 5)
