lumaris_runner_test(NAME picture_owners FRAMES 8)
