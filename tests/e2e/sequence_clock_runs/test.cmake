lumaris_runner_test(NAME sequence_clock_runs FRAMES 50)
