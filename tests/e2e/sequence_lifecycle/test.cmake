lumaris_runner_test(NAME sequence_lifecycle FRAMES 60)
